#!/bin/bash
# Renders the summary sheet of a workbook as a picture for the README: LibreOffice prints the
# workbook to PDF and the first page of the sheet "Сводка" (the page that holds "Сводка по
# выгрузке", looked for from the end: the summary is the last sheet) becomes a PNG (pdftoppm).
# Installs libreoffice-calc-nogui and poppler-utils when they are missing (for this picture only;
# the program and its tests need neither).
#
#   scripts/summary-screenshot.sh WORKBOOK.xlsx [OUT.png]   (default docs/screenshots/summary-sheet.png)
#
# The README's picture: the fake portal's "thousand" region (1000 houses in six cities), all
# streets, taken by house-export-cli with PORTAL_ORIGIN pointing at tools/portal-sim.
set -euo pipefail

workbook=$(realpath "$1")
out=$(realpath -m "${2:-docs/screenshots/summary-sheet.png}")

missing=()
for package in libreoffice-calc-nogui poppler-utils; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
if ((${#missing[@]})); then
    apt-get update
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf \
    --outdir "$work" "$workbook" >/dev/null
pdf="$work/$(basename "${workbook%.*}").pdf"
pages=$(pdfinfo "$pdf" | awk '/^Pages:/ { print $2 }')
first=0
for ((page = pages; page >= 1; --page)); do
    if pdftotext -f "$page" -l "$page" "$pdf" - | grep -q "Сводка по выгрузке"; then
        first=$page
        break
    fi
done
if ((first == 0)); then
    echo "no page of the workbook holds the summary sheet" >&2
    exit 1
fi
pdftoppm -f "$first" -l "$first" -png -r 90 -singlefile "$pdf" "${out%.png}"
echo "$out"
