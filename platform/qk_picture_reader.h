#pragma once
// The picture-information component bound as "QKImgRW3.dll". Our codec layer reports the stored
// bit depth and delivers alpha in one decoding call, so the object carries no operations of its
// own; a layer still binds it, and without it the layer loaders refuse to load.

#include "platform/library.h"

namespace lumo {

inline constexpr const char* kPictureReaderLibrary = "QKImgRW3.dll";

class PictureReaderObject : public LibraryObject {};

namespace qkimgrw {
extern const BuiltinComponent kComponent;
}

}  // namespace lumo
