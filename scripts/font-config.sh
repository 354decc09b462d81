#!/usr/bin/env bash
# Writes a fontconfig configuration that sees only the fonts scripts/install-deps.sh installs
# (Terminus, the URW base 35 faces and the CJK, Hangul and symbol fallback faces), so that tests run against nothing else a machine has.
#   usage: scripts/font-config.sh <folder> [--no-terminus]
# Prints the path of the fonts.conf it wrote; point FONTCONFIG_FILE at it. The cache lives in
# <folder>/cache. The system's rule files are kept, except those that add font folders or pull
# in the user's own configuration.
set -euo pipefail
out=${1:?usage: font-config.sh <folder> [--no-terminus]}
terminus=yes
[[ "${2:-}" == --no-terminus ]] && terminus=no
mkdir -p "$out/cache"
out=$(cd "$out" && pwd)
dirs=()
for package in fonts-urw-base35 fonts-terminus-otb fonts-droid-fallback fonts-alee fonts-symbola; do
    [[ $package == fonts-terminus-otb && $terminus == no ]] && continue
    while read -r file; do
        case $file in /usr/share/fonts/*.otf | /usr/share/fonts/*.otb | /usr/share/fonts/*.t1 | \
            /usr/share/fonts/*.pfb | /usr/share/fonts/*.ttf) dirs+=("$(dirname "$file")") ;;
        esac
    done < <(dpkg -L "$package" 2>/dev/null)
done
if (( ${#dirs[@]} == 0 )); then
    echo "font-config.sh: no font folders found; run scripts/install-deps.sh first" >&2
    exit 1
fi
{
    echo '<?xml version="1.0"?>'
    echo '<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">'
    echo '<fontconfig>'
    printf '  <dir>%s</dir>\n' $(printf '%s\n' "${dirs[@]}" | sort -u)
    echo "  <cachedir>$out/cache</cachedir>"
    for rule in /etc/fonts/conf.d/*.conf; do
        [[ $terminus == no && $rule == *terminus* ]] && continue
        grep -q -e '<dir' -e '<include' -e '<cachedir' "$rule" && continue
        echo "  <include ignore_missing=\"yes\">$(readlink -f "$rule")</include>"
    done
    echo '</fontconfig>'
} >"$out/fonts.conf"
echo "$out/fonts.conf"
