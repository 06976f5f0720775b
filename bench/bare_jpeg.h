#pragma once
// The reference side of the benchmarks: libjpeg-turbo called directly, with the settings our codec
// layer uses, writing into (or reading from) rows the caller prepared outside the timing.
#include <cstdio>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/raster_record.h"

namespace lumo::bench {

inline std::vector<JSAMPROW> RowsOf(const RasterImage& picture) {
  std::vector<JSAMPROW> rows(size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) rows[size_t(y)] = picture.Row(y);
  return rows;
}

// Decodes straight into `rows` (one per picture row) in the given colour space.
inline void BareDecode(const std::vector<uint8_t>& jpeg, J_COLOR_SPACE space,
                       const std::vector<JSAMPROW>& rows) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, jpeg.data(), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = space;
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height)
    jpeg_read_scanlines(&cinfo, const_cast<JSAMPROW*>(rows.data()) + cinfo.output_scanline,
                        cinfo.output_height - cinfo.output_scanline);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

// Baseline JPEG at `quality` into memory; returns the stream's size.
inline size_t BareEncode(const RasterImage& picture, int quality,
                         const std::vector<JSAMPROW>& rows) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(picture.width);
  cinfo.image_height = JDIMENSION(picture.height);
  cinfo.input_components = picture.bits == 24 ? 3 : 1;
  cinfo.in_color_space = picture.bits == 24 ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height)
    jpeg_write_scanlines(&cinfo, const_cast<JSAMPROW*>(rows.data()) + cinfo.next_scanline,
                         cinfo.image_height - cinfo.next_scanline);
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::free(out);
  return size;
}

inline size_t BareEncode(const RasterImage& picture, int quality) {
  return BareEncode(picture, quality, RowsOf(picture));
}

}  // namespace lumo::bench
