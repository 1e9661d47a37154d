# Shared by run.sh and test.sh: installs what is missing and sets up ccache
# so that a clean clone reuses the cache.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
./scripts/deps.sh
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
