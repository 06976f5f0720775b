#pragma once
// A template file's thumbnail the way its template stands. The writer makes every thumbnail
// landscape and turns a page higher than wide a quarter clockwise to get there, so a portrait
// template's stored thumbnail lies on its side.

#include <string_view>

#include "imaging/raster_image.h"
#include "platform/result.h"

namespace lumo {

// The thumbnail of the file `file_name`, turned back a quarter counter-clockwise when its kind is
// stored portrait. A name of no known kind, or a kind stored landscape, gives a plain copy.
Result<PlainPicture> ThumbnailAsStored(const RasterImage& thumbnail, std::string_view file_name);

}  // namespace lumo
