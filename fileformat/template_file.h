#pragma once
// The template file object: reads a template file (the current tagged layout, or the legacy
// chunked layout of v4a files) into pictures and photo frames, and writes one from a document or
// from converted pictures. One object serves one command. The byte layout is in FORMAT.md.
//
// Writing goes to a new temporary file beside the chosen path; CommitFile puts it in place once
// the write is complete and within the size limit. Until then, and after any failure, the file
// the user chose is exactly as it was.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/page_size_table.h"
#include "imaging/raster_image.h"
#include "platform/file_io.h"
#include "platform/library.h"
#include "platform/memory_manager.h"
#include "platform/qk_image_filter.h"
#include "platform/qk_scaler.h"
#include "platform/result.h"

namespace lumo {

class TemplateDocument;

// A photo frame as stored: the rectangle in stored coordinates (right and bottom exclusive).
struct FrameRecord {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  int32_t group = 0;     // 1-4; 0 when no group member block lists the frame
  uint8_t reserved = 0;  // kept from the file; the writers write 0
  bool operator==(const FrameRecord&) const = default;
};

// One entry of the tag table, as found in the file.
struct TagEntry {
  uint16_t tag = 0;
  uint32_t offset = 0;
  bool operator==(const TagEntry&) const = default;
};

inline constexpr uint16_t kTemplateMagic = 0x5450;
inline constexpr uint64_t kSaveSizeLimit = 4194304;  // a file of exactly this size is accepted
inline constexpr uint16_t kFlagWatermark = 0x0001;
inline constexpr uint16_t kFlagGold = 0x0002;

// How OpenFile opens its file.
enum class FileAccess { kRead, kWrite };

// The counts at the head of a template file.
struct TemplateHeader {
  uint16_t flags = 0;  // kFlagWatermark, kFlagGold
  uint8_t frame_count = 0;
  uint8_t group_count = 0;
};

// The pictures of a template file. Template 24 or 8 bits, mask, watermark and gold 8 bits;
// watermark and gold stay empty when the header does not announce them.
struct TemplatePictures {
  PlainPicture template_picture;
  PlainPicture mask;
  PlainPicture watermark;
  PlainPicture gold;
};

// The writer's composed template and mask, for the page-layout export.
struct ComposedPictures {
  PlainPicture template_picture;
  PlainPicture mask;
};

class TemplateFile {
 public:
  // `memory` may be null (the converter); `files` null means the real file system.
  explicit TemplateFile(MemoryManager* memory, FileSystem* files = nullptr);
  ~TemplateFile();
  TemplateFile(const TemplateFile&) = delete;
  TemplateFile& operator=(const TemplateFile&) = delete;

  // Lifecycle.
  // For writing: creates a new temporary file beside `path`. For reading: takes the file whole
  // and sets the legacy flag when the name ends in "v4a" (any case). Closes what was open first.
  Status OpenFile(const char* path, FileAccess access);
  // Reading from bytes already in memory, as OpenFile(name, kRead) would read a file of them.
  Status OpenMemory(std::span<const uint8_t> bytes, std::string_view name);
  // Forgets path, document, printer and paper and clears the legacy flag; an uncommitted
  // temporary file is removed. The composed pictures stay.
  void CloseFile();
  // Syncs the completed temporary file and renames it over the chosen path. A failure (and the
  // temporary removed) when nothing complete was written or a step fails.
  Status CommitFile();
  // The completed temporary file, still open and uncommitted, for a caller that commits many
  // files together; a failure (and the temporary removed) when nothing complete was written.
  Result<std::unique_ptr<ReplacingFile>> TakeWrittenFile();
  void SetDocument(TemplateDocument& document);
  // A paper outside 0-3 is refused and nothing changes; the printer is taken as given.
  Status SetKind(PrinterModel printer, PaperKind paper);
  // Above 100 is lowered to 100 (below 0 raised to 0; the encoder's own floor is 1).
  void SetQuality(int quality);
  // For a document closed after one write: the watermark and gold layers' pictures are freed as
  // soon as their streams are made, before the page is composed, so the page does not add to the
  // peak memory. The document cannot be written again.
  void FreeLevelLayersWhenEncoded() { free_level_layers_ = true; }
  // Measures the file being written: above `limit` the temporary file is removed and the result
  // is a failure (the chosen path is untouched); up to the limit ok, still open.
  Status CheckSizeLimit(uint64_t limit);

  // Writing (template_file_write.cpp). On success the temporary file is complete and still open
  // for CheckSizeLimit and CommitFile; a failure after writing started removes it.
  Status WriteDocument();
  // Pictures and frames already in stored form; the template is blended over white in place.
  Status WriteConverted(RasterImage& template_picture, const RasterImage& mask,
                        const RasterImage* watermark, const RasterImage* gold,
                        std::span<const FrameRecord> frames, int group_count);
  // The page composition for the page-layout export; writes nothing.
  Status ComposePageOutput();
  // Copies of the composed pictures; the mask's block is as large as the template's. Both empty
  // when nothing was composed.
  Result<ComposedPictures> TakeComposedPictures() const;
  // Hands the composed pictures over without copying (the mask keeps its own block size); for
  // a save that does not go on to the page-layout export.
  ComposedPictures ReleaseComposedPictures();
  // For a caller that keeps none: those of the last document write are then never laid.
  void DropComposedPictures();

  // Reading (template_file_read.cpp, legacy_reader.cpp). A failure says what exactly was wrong.
  Status IsTemplateFile();
  Result<TemplateHeader> ReadHeader();
  Result<TemplatePictures> ReadPictures();
  // ReadPictures decodes the file's picture streams side by side, each on a thread of its own.
  void DecodeInParallel(bool parallel) { decode_in_parallel_ = parallel; }
  // `stored_width` is the stored template's width (the legacy layout does not use it).
  Result<std::vector<FrameRecord>> ReadFrames(int32_t stored_width);
  // The current layout's 160 x 120 thumbnail. A failure with StatusCode::kOutOfMemory when only
  // its pixels could not be allocated.
  Result<PlainPicture> ReadThumbnail();
  // The whole tag table as the header announces it (current layout only; empty for the legacy).
  Result<std::vector<TagEntry>> ReadTagTable();

  const std::string& path() const { return path_; }
  bool legacy() const { return legacy_; }
  PrinterModel printer() const { return printer_; }
  PaperKind paper() const { return paper_; }
  uint8_t quality() const { return quality_; }
  bool reading() const { return reading_; }
  bool writing() const { return output_ != nullptr && output_->open(); }

 private:
  friend struct TemplateFileTestPeer;

  // The stored pictures have the sticker band (see stored_layout.h).
  bool HasStickerMargin() const;
  // Removes the temporary file of a failed write.
  void DiscardOutput();
  // The composed pictures of the last document write, laid from the Template layer's caches:
  // they are laid only when first asked for.
  Result<ComposedPictures> LayComposedFromCaches() const;
  void MakePendingComposed();
  static Result<ComposedPictures> CopiesOf(const PlainPicture& picture, const PlainPicture& mask);

  // Fails when no file is open for reading.
  Status CheckReading() const;
  // Current layout (template_file_read.cpp).
  Result<TemplatePictures> ReadPicturesCurrent();
  Result<std::vector<FrameRecord>> ReadFramesCurrent(int32_t stored_width);
  // Legacy layout (legacy_reader.cpp).
  Result<TemplateHeader> ReadHeaderLegacy();
  Result<TemplatePictures> ReadPicturesLegacy();
  Result<std::vector<FrameRecord>> ReadFramesLegacy();

  std::string path_;
  std::unique_ptr<ReplacingFile> output_;  // the temporary file while writing
  std::vector<uint8_t> input_;             // the whole file while reading
  bool reading_ = false;
  bool write_complete_ = false;  // set by the writers when the last byte is written
  TemplateDocument* document_ = nullptr;
  PlainPicture composed_template_;
  PlainPicture composed_mask_;
  bool composed_pending_ = false;  // the last document write's canvases are not laid yet
  PaperKind paper_ = kNoPaper;
  PrinterModel printer_ = kNoPrinter;
  uint8_t quality_ = 0;
  bool legacy_ = false;
  bool decode_in_parallel_ = false;
  bool free_level_layers_ = false;
  MemoryManager* memory_;
  FileSystem* files_;
  LibraryObjectPtr<ScalerObject> scaler_;             // for the thumbnail and the crops
  LibraryObjectPtr<ImageFilterObject> image_filter_;  // for the gold picture's stored form
};

}  // namespace lumo
