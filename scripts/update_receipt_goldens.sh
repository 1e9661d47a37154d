#!/usr/bin/env bash
# Rewrites the golden ESC/POS receipts in tests/pos/services/golden/ from the
# current code, on purpose, after a deliberate change to a receipt layout.
# Review the change before committing: each file is also drawn as text and
# PNG by the virtual printer into build-test/receipt-goldens/.
set -euo pipefail
source "$(dirname "$0")/common.sh"
build="$root/build-test"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBREVANT_SANITIZE=ON -DBREVANT_BENCH=OFF >/dev/null
cmake --build "$build" --target tst_thermal_print_builder virtual_printer

export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0
BREVANT_UPDATE_GOLDENS=1 BREVANT_SOURCE_DIR="$root" "$build/tests/tst_thermal_print_builder" goldenReceipts >/dev/null

pictures="$build/receipt-goldens"
rm -rf "$pictures"
for file in "$root"/tests/pos/services/golden/*.bin; do
  name="$(basename "$file" .bin)"
  paper=80
  [[ "$name" == *58mm* ]] && paper=58
  "$build/tools/virtual_printer/virtual_printer" --render "$file" --out "$pictures/$name" --paper "$paper" 2>/dev/null
done
git -C "$root" status --short -- tests/pos/services/golden
echo "update_receipt_goldens: pictures of the receipts in $pictures"
