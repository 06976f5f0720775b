/*
 * Declares an opener for each of JPEG, PNG, GIF, TIFF and BMP and the matching encoders, with JPEG
 * also encoding from a source of row bands instead of a whole picture. Openers take a view of the
 * encoded bytes and yield a decoder or a failure; encoders yield the finished bytes or a failure.
 */
#pragma once
// The per-format halves of the codec layer, dispatched by picture_codec.cpp.

#include "imaging/picture_codec.h"

namespace lumo::codec {

// The GIF decoder keeps this view and reads it again in ReadInto, so the bytes must outlive the
// decoder.
Result<std::unique_ptr<PictureDecoder>> OpenJpeg(std::span<const uint8_t> bytes);
Result<std::unique_ptr<PictureDecoder>> OpenPng(std::span<const uint8_t> bytes);
Result<std::unique_ptr<PictureDecoder>> OpenGif(std::span<const uint8_t> bytes);
Result<std::unique_ptr<PictureDecoder>> OpenTiff(std::span<const uint8_t> bytes);
Result<std::unique_ptr<PictureDecoder>> OpenBmp(std::span<const uint8_t> bytes);

Result<std::vector<uint8_t>> EncodeJpeg(const RasterImage& picture, int quality);
Result<std::vector<uint8_t>> EncodeJpegRows(int32_t width, int32_t height, int bits, int quality,
                                            const RowBandSource& source);
Result<std::vector<uint8_t>> EncodePng(const RasterImage& picture);
Result<std::vector<uint8_t>> EncodeBmp(const RasterImage& picture);
Result<std::vector<uint8_t>> EncodeGif(const RasterImage& picture);
Result<std::vector<uint8_t>> EncodeTiff(const RasterImage& picture);

// Checks a destination handed to ReadInto against the decoder's picture.
Status CheckDestination(const PictureInfo& info, const RasterImage& destination);

}  // namespace lumo::codec
