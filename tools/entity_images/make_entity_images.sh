#!/bin/sh
# Makes the entity list's images under assets/: the country flags from the
# npm package flag-icons (MIT; its licence is kept beside them), rendered to
# 22 by 16 PNGs, and our own colour marks and status icons. The build does
# not run this: the images are committed. Needs npm, rsvg-convert
# (librsvg2-bin) and Qt 6 Gui headers (qt6-base-dev).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
assets="$root/assets"
version=7.5.0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The flag codes the program knows (services/entity_display_values.cpp).
codes="AD AE AF AG AI AL AM AN AO AQ AR AS AT AU AW AX AZ BA BB BD BE BF BG BH BI BJ BL BM BN BO BR BS BT BV BW
BY BZ CA CC CD CF CG CH CI CK CL CM CN CO CR CS CU CV CX CY CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI
FJ FK FM FO FR GA GB GD GE GF GG GH GI GL GM GN GP GQ GR GS GT GU GW GY HK HM HN HR HT HU ID IE IL IM IN
IO IQ IR IS IT JE JM JO JP KE KG KH KI KM KN KP KR KW KY KZ LA LB LC LI LK LR LS LT LU LV LY MA MC MD ME
MF MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX MY MZ NA NC NE NF NG NI NL NO NP NR NU NZ OM PA PE PF
PG PH PK PL PM PN PR PS PT PW PY QA RE RO RS RU RW SA SB SC SD SE SG SH SI SJ SK SL SM SN SO SR ST SV SY
SZ TC TD TF TG TH TJ TK TL TM TN TO TR TT TV TW TZ UA UG UM US UY UZ VA VC VE VG VI VN VU WF WS YE YT ZA
ZM ZW"

(cd "$work" && npm pack --silent "flag-icons@$version" >/dev/null && tar xzf "flag-icons-$version.tgz")
rm -rf "$assets/entity_flags"
mkdir -p "$assets/entity_flags" "$assets/entity_identity" "$assets/entity_status"
cp "$work/package/LICENSE" "$assets/entity_flags/LICENSE.flag-icons"
for code in $codes; do
  lower=$(echo "$code" | tr 'A-Z' 'a-z')
  source="$work/package/flags/4x3/$lower.svg"
  # Two withdrawn codes that the package has no flag for are drawn here.
  [ -f "$source" ] || source="$here/flags/$lower.svg"
  rsvg-convert --width 22 --height 16 --format png --output "$assets/entity_flags/$code.png" "$source"
done

g++ -std=c++20 -O1 -fPIC -o "$work/draw_entity_icons" "$here/draw_entity_icons.cpp" \
  $(pkg-config --cflags --libs Qt6Gui)
QT_QPA_PLATFORM=offscreen "$work/draw_entity_icons" "$assets"
echo "entity images written under $assets"
