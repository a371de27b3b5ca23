// World files: the six-line pixel-to-map transform beside an image.

#include <cwctype>
#include <string>

#include "host/Georeferencing.h"
#include "minihost/base/ErrorReports.h"
#include "minihost/base/NumberText.h"
#include "minihost/files/AtomicFile.h"
#include "minihost/sidefiles/GeoreferencingRecords.h"

extern "C" {

// The extension's first and last letter plus 'w' (".jpg" → ".jgw", ".tif" →
// ".tfw", ".pn" → ".pnw"), the first name GDAL looks for; ".wld" when the name
// has no extension or one of one letter, for which GDAL (and so QGIS) looks
// for ".wld" only, as ESRI tools do too. The 'w' or "wld" follows the case of
// the last letter.
wchar_t* twff_FileNameCreate(const wchar_t* imagePath) {
  if (imagePath == nullptr) return nullptr;
  const std::wstring path(imagePath);
  const size_t nameStart =
      path.find_last_of(L"/\\") == std::wstring::npos ? 0 : path.find_last_of(L"/\\") + 1;
  const size_t dot = path.rfind(L'.');
  // A dot that starts the file name (".profile") does not begin an extension.
  const bool hasDot = dot != std::wstring::npos && dot > nameStart;
  const std::wstring extension = hasDot ? path.substr(dot + 1) : std::wstring();
  const bool upper = !extension.empty() && std::iswupper(static_cast<wint_t>(extension.back()));
  if (extension.size() < 2)
    return tstr_Duplicate((path.substr(0, hasDot ? dot : path.size()) + (upper ? L".WLD" : L".wld")).c_str());
  const std::wstring worldExtension = {extension.front(), extension.back(), upper ? L'W' : L'w'};
  return tstr_Duplicate((path.substr(0, dot + 1) + worldExtension).c_str());
}

// Lines A, D, B, E, C, F; C and F locate the centre of the upper-left pixel.
void twff_Write(const wchar_t* name, const TprjMapInfoT* mapInfo, txfr_XForm* pixelToMap,
                TerrErrorReportHandle error) {
  (void)mapInfo;
  if (name == nullptr) {
    minihost::RecordError(error, L"No world file name was given.");
    return;
  }
  if (pixelToMap == nullptr) {
    minihost::RecordError(error, L"No transform was given for the world file " + std::wstring(name) + L".");
    return;
  }
  const double* c = pixelToMap->coefficients;
  const double lines[6] = {
      c[1], c[4], c[2], c[5], c[0] + 0.5 * c[1] + 0.5 * c[2], c[3] + 0.5 * c[4] + 0.5 * c[5]};
  std::string text;
  for (double value : lines) text += minihost::RoundTripText(value) + "\n";
  std::wstring message;
  if (!minihost::WriteFileAtomically(name, text, message)) minihost::RecordError(error, message);
}

}  // extern "C"
