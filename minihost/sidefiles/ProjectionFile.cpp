// Projection files: one line of ESRI WKT1 beside an image.

#include <string>

#include "host/Georeferencing.h"
#include "minihost/base/Utf8.h"
#include "minihost/files/AtomicFile.h"
#include "minihost/sidefiles/GeoreferencingRecords.h"

// text is the ESRI WKT of the map-info record; when it is empty the
// projection's own ESRI form is written. A coordinate system without an ESRI
// form (a geocentric one) gets no projection file: the .aux.xml holds it.
void writePrjFile(std::wstring path, tprj_Projection* projection, std::wstring text, int flags) {
  (void)flags;
  TerrException error("ProjectionFile", "writePrjFile");
  std::string wkt = minihost::ToUtf8(text);
  if (wkt.empty() && projection != nullptr) wkt = projection->esriWkt;
  if (wkt.empty()) return;
  std::wstring message;
  if (!minihost::WriteFileAtomically(path, wkt, message)) error.Throw(__LINE__, message.c_str());
}
