// GetTextFace: the name of the face a DC's font was realised with, which differs from the
// name asked for when that face is not installed.
#include <algorithm>
#include <cstring>

#include "platform/gdi/gdi_internal.h"
#include "platform/win16/gdi.h"

int GetTextFace(HDC dc, int count, LPSTR face) {
    using namespace plat::gdi;
    DeviceContext* d = LookupDC(dc);
    if (!d || !face || count <= 0) return 0;
    const std::string& family = DCFont(*d).family;
    int n = std::min<int>(count - 1, static_cast<int>(family.size()));
    std::memcpy(face, family.data(), static_cast<size_t>(n));
    face[n] = '\0';
    return n;
}
