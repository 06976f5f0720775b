/*
 * Carries pages between the program's records and layout files, using an engine object obtained
 * afresh for each export or import. An export asks the host for a path, changes the caller's page
 * (mask, name and paper code), then has the engine create the file and write the page. An import
 * lets the engine fill a record, checks the paper size, copies the page into blocks of its own and
 * gives the engine's blocks back to the engine. Those copies come from the C allocator and are
 * freed by ReleasePage, which also clears up a copy that failed halfway. Messages and details go
 * through the environment's host.
 */
#include "pagelayout/bridge/bridge_core.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "pagelayout/engine/page_layout_engine.h"
#include "pagelayout/page_layout_rules.h"

namespace lumo::bridge {
namespace {

void Show(const Environment& environment, const char* text) {
  if (environment.host.show_message != nullptr)
    environment.host.show_message(environment.host.context, text, kCaption);
}

void Detail(const Environment& environment, const char* text) {
  if (environment.host.report_detail != nullptr && text != nullptr && *text != '\0')
    environment.host.report_detail(environment.host.context, text);
}

std::string BoundedName(const char (&name)[kPageNameCapacity]) {
  // Reads no further than the field, so a name that fills it without a terminating zero is still
  // bounded.
  return std::string(name, strnlen(name, kPageNameCapacity - 1));
}

void SetName(PageModeData* page, std::string_view name) {
  // Clearing the whole field leaves no tail of a longer earlier name and supplies the terminating
  // zero. The copy relies on CutPageName to keep the text shorter than the field.
  std::memset(page->name, 0, sizeof page->name);
  const std::string cut = CutPageName(name);
  std::memcpy(page->name, cut.data(), cut.size());
}

int32_t RowStride(int64_t width, int bytes_per_pixel) {
  // Rounds a row up to a multiple of 4 bytes: 5 pixels of 3 bytes are 15, plus 3 is 18, and
  // clearing the low two bits gives 16.
  return int32_t((width * bytes_per_pixel + 3) & ~int64_t(3));
}

// A picture record that can be read: sizes, rows and pixels that agree.
bool Readable(const PictureRecord* picture) {
  if (picture == nullptr || picture->pixels == nullptr || picture->width < 1 || picture->height < 1)
    return false;
  // Depths below 8 count as one byte a pixel, so a picture with packed bits fails the stride test
  // unless its rows are that long. A negative stride fails too.
  const int bytes_per_pixel = std::max(1, picture->bits / 8);
  return int64_t(picture->stride) >= int64_t(picture->width) * bytes_per_pixel;
}

// Blocks of the copy handed back: plain C allocations, freed by ReleasePage.
template <class T>
T* Zeroed(std::size_t count = 1) {
  // The zero fill matters as much as the memory: pointers not yet set in a half-built page are
  // null, so ReleasePage can walk it.
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

// A record with the header of `source` and a zero-filled block as large as its pixels; null with
// nothing allocated when memory runs out.
PictureRecord* NewPictureLike(const PictureRecord& source) {
  auto* record = Zeroed<PictureRecord>();
  const std::size_t bytes = std::size_t(source.stride) * std::size_t(source.height);
  uint8_t* pixels = record != nullptr ? Zeroed<uint8_t>(bytes) : nullptr;
  // Covers a failure of either allocation, since freeing a null record does nothing.
  if (pixels == nullptr) {
    std::free(record);
    return nullptr;
  }
  *record = source;
  // The header copy brought the source's pixel pointer with it. Without this line the copy would
  // share that block, and freeing the copy would free the source's pixels.
  record->pixels = pixels;
  return record;
}

PictureRecord* CopyTemplate(const PictureRecord& source) {
  PictureRecord* record = NewPictureLike(source);
  if (record != nullptr)
    std::memcpy(record->pixels, source.pixels,
                std::size_t(source.stride) * std::size_t(source.height));
  return record;
}

// Keeps the first byte of each pixel, which undoes MaskToGrey24, where all three bytes are equal.
// The block stays as large as the source's: a 24-bit mask 5 wide and 10 high keeps 160 bytes while
// its 8-bit rows use 80, which leaves room for a later export to widen it in place.
PictureRecord* CopyMaskAs8Bit(const PictureRecord& source) {
  PictureRecord* record = NewPictureLike(source);
  if (record == nullptr) return nullptr;
  const int bytes_per_pixel = std::max(1, source.bits / 8);
  uint8_t* pixels = record->pixels;
  record->bits = 8;
  record->stride = RowStride(source.width, 1);
  for (int32_t y = 0; y < source.height; ++y) {
    const uint8_t* from = source.pixels + std::ptrdiff_t(y) * source.stride;
    uint8_t* to = pixels + std::ptrdiff_t(y) * record->stride;
    for (int32_t x = 0; x < source.width; ++x) to[x] = from[std::ptrdiff_t(x) * bytes_per_pixel];
  }
  return record;
}

void FreePicture(PictureRecord* picture) {
  if (picture == nullptr) return;
  std::free(picture->pixels);
  std::free(picture);
}

bool CopyGroups(const PageContent& source, PageContent* copy) {
  // Points at the place where the next group is to be hung, first the list's head and then each
  // group's next, so the order is kept without a special case for the first.
  FrameGroup** link = &copy->first_group;
  const FrameGroup* from = source.first_group;
  for (uint32_t g = 0; g < source.group_count && from != nullptr; ++g, from = from->next) {
    auto* group = Zeroed<FrameGroup>();
    if (group == nullptr) return false;
    *link = group;
    // The new group is already in the list here, so if a later allocation fails the caller can
    // free everything through ReleasePage.
    link = &group->next;
    group->size = sizeof(FrameGroup);
    group->frame_width = from->frame_width;
    group->frame_height = from->frame_height;
    // A group without positions is still copied, with its frame size and a frame count of 0.
    if (from->frame_count == 0 || from->positions == nullptr) continue;
    group->positions = Zeroed<FramePosition>(from->frame_count);
    if (group->positions == nullptr) return false;
    group->frame_count = from->frame_count;
    std::memcpy(group->positions, from->positions, sizeof(FramePosition) * from->frame_count);
  }
  return true;
}

}  // namespace

uint8_t PaperCodeFor(int32_t page_height, int32_t page_width, uint8_t current) {
  constexpr struct {
    int32_t side;
    uint8_t code;
  } kRules[] = {{1244, 3}, {2434, 9}, {1544, 6}, {2740, 12}};
  uint8_t code = current;
  // The loop does not stop at a match, so the order of the table decides: 1244 x 2434 first gets 3
  // and ends with 9.
  for (const auto& rule : kRules)
    if (page_height == rule.side || page_width == rule.side) code = rule.code;
  return code;
}

std::string PageNameFromPath(std::string_view path) {
  // The folder part goes first, so a dot in a folder name is not taken for the extension's.
  // "/a.b/trip.v2.vpg" gives "trip.v2", and ".vpg" gives an empty name.
  const std::size_t slash = path.find_last_of('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) name = name.substr(0, dot);
  return CutPageName(name);
}

std::optional<std::string> WorkFolder(const Environment& environment) {
  std::optional<std::string> folder =
      environment.executable_folder ? environment.executable_folder() : FindExecutableFolder();
  // An empty folder counts as not found; otherwise the result would be "/layout" at the root of
  // the file system.
  if (!folder || folder->empty()) return std::nullopt;
  return *folder + "/" + kWorkFolderName;
}

void MaskToGrey24(PictureRecord* mask) {
  // A mask that is already 24-bit stops here, so exporting the same page twice converts it once.
  if (!Readable(mask) || mask->bits != 8) return;
  const int32_t stride = RowStride(mask->width, 3);
  const std::size_t bytes = std::size_t(stride) * std::size_t(mask->height);
  // The wider rows cannot be written straight into the mask's block. At width 5 and stride 8 the
  // new first row takes 16 bytes and would overwrite the second row before it is read. Without
  // memory for the scratch block the mask stays at 8 bits.
  std::unique_ptr<uint8_t, decltype(&std::free)> grey(Zeroed<uint8_t>(bytes), &std::free);
  if (!grey) return;
  for (int32_t y = 0; y < mask->height; ++y) {
    const uint8_t* from = mask->pixels + std::ptrdiff_t(y) * mask->stride;
    uint8_t* to = grey.get() + std::ptrdiff_t(y) * stride;
    for (int32_t x = 0; x < mask->width; ++x) std::memset(to + std::ptrdiff_t(x) * 3, from[x], 3);
  }
  std::memcpy(mask->pixels, grey.get(), bytes);
  mask->bits = 24;
  mask->stride = stride;
}

PageModeData* CopyEnginePage(const PageModeData& engine_page) {
  auto* page = Zeroed<PageModeData>();
  if (page == nullptr) return nullptr;
  SetPageConstants(page);
  page->orientation = engine_page.orientation;
  SetName(page, BoundedName(engine_page.name));
  page->page_height = engine_page.page_height;
  page->page_width = engine_page.page_width;
  page->paper_code = engine_page.paper_code;

  const PageContent* source = engine_page.content;
  auto* content = Zeroed<PageContent>();
  // Hung on the page at once, so that each later failure can hand the whole page to ReleasePage.
  page->content = content;
  if (content == nullptr) {
    ReleasePage(page);
    return nullptr;
  }
  content->size = sizeof(PageContent);
  // A page without content still comes back with an empty content record, its size set.
  if (source == nullptr) return page;
  // Counts and flags are taken over as they stand, even when the picture or groups behind them are
  // not copied. A group count of 7, for example, comes with a null group list, so readers must
  // test the pointers too.
  content->frame_count = source->frame_count;
  content->group_count = source->group_count;
  content->template_present = source->template_present;
  content->mask_present = source->mask_present;
  bool ok = true;
  if (Readable(source->template_picture)) {
    content->template_picture = CopyTemplate(*source->template_picture);
    ok = content->template_picture != nullptr;
  }
  if (ok && Readable(source->mask)) {
    content->mask = CopyMaskAs8Bit(*source->mask);
    ok = content->mask != nullptr;
  }
  // The program edits four groups at most; other counts carry no group.
  if (ok && source->group_count >= 1 && source->group_count <= 4) ok = CopyGroups(*source, content);
  if (!ok) {
    ReleasePage(page);
    return nullptr;
  }
  return page;
}

uint8_t ExportPage(PageModeData* page, const Environment& environment) {
  if (page == nullptr) return 0;
  // The dialog record only points at this text, so the string has to live until the host has
  // answered.
  const std::string initial_name = BoundedName(page->name);
  const PagelayoutSaveDialog dialog{kSaveFilter, kDefaultExtension, initial_name.c_str(), 1, 1};
  // Before the dialog, so a cancelled export leaves the mask converted too.
  if (page->content != nullptr && page->content->mask_present) MaskToGrey24(page->content->mask);

  char path[kPathCapacity] = {};
  if (environment.host.ask_save_path == nullptr ||
      environment.host.ask_save_path(environment.host.context, &dialog, path, sizeof path) == 0)
    return 0;
  // Ends the text inside the buffer even if the host filled it to the last byte.
  path[sizeof path - 1] = '\0';
  if (path[0] == '\0') return 0;
  // The caller's page is renamed before the engine is loaded, so an export that fails further on
  // leaves the new name in place.
  SetName(page, PageNameFromPath(path));

  const std::optional<std::string> work_folder = WorkFolder(environment);
  if (!work_folder) {
    Show(environment, kWorkPathWrong);
    return 0;
  }
  page->paper_code = PaperCodeFor(page->page_height, page->page_width, page->paper_code);

  LibraryObjectPtr<PageLayoutEngine> engine =
      LoadComponent<PageLayoutEngine>(kPageLayoutEngineLibrary);
  if (!engine) {
    Show(environment, kCreateClassFailed);
    return 0;
  }
  const uint32_t zero = 0;
  engine->SetWorkFolder(work_folder->c_str(), &zero, 1);
  char notes[kLayoutBufferSize] = {};
  char notes2[kLayoutBufferSize] = {};
  const int32_t created = engine->CreateLayoutFile(path, kLayoutFileKind, EngineZeros10{}, notes,
                                                   EngineZeros9{}, notes2);
  // The first cause is the one to tell: a file that was never created fails the page too.
  std::string why = created == 0 ? engine->LastError() : "";
  // Called even when the file was not created; the engine then fails for want of a file and
  // replaces its error text, which is why the first cause was copied beforehand.
  const int32_t written =
      engine->CreatePage(0, page, kEngineVersion, kCreatePageFlags, kCreatePageDpi);
  if (created != 0) why = engine->LastError();
  // The engine goes before any message box opens. The reason survives because it is a string of
  // its own and not a pointer into the engine.
  engine.reset();
  if (created != 0 && written != 0) return 1;
  Show(environment, kCreatePageFailed);
  Detail(environment, why.c_str());
  return 0;
}

void ImportPage(const char* path, PageModeData** page, const Environment& environment) {
  if (path == nullptr || page == nullptr) return;
  const std::optional<std::string> work_folder = WorkFolder(environment);
  if (!work_folder) {
    Show(environment, kWorkPathWrong);
    return;
  }
  PageModeData engine_page{};
  LibraryObjectPtr<PageLayoutEngine> engine =
      LoadComponent<PageLayoutEngine>(kPageLayoutEngineLibrary);
  if (!engine) {
    Show(environment, kCreateClassFailed);
    return;
  }
  const uint32_t zero = 0;
  engine->SetWorkFolder(work_folder->c_str(), &zero, 1);
  if (engine->OpenLayoutFile(path, &engine_page, kEngineVersion) == 0) {
    Show(environment, kOpenLayoutFileFailed);
    Detail(environment, engine->LastError());
    return;
  }
  // The engine reads any page; the program edits the printer's papers only.
  if (std::optional<std::string> problem =
          PageSizeProblem(engine_page.page_height, engine_page.page_width)) {
    // The message is built while the engine's record still exists, then the record is given back,
    // as on the successful path.
    Show(environment, (std::string(kOpenLayoutFileFailed) + ": " + *problem).c_str());
    (void)engine->ReleasePageModeData(&engine_page, kEngineVersion);
    return;
  }
  // The copy shares no blocks with the engine's record, so releasing that record below does not
  // touch it. Without memory the caller's pointer stays as it was.
  if (PageModeData* copy = CopyEnginePage(engine_page))
    *page = copy;
  else
    Detail(environment, "no memory for the copy of the page");
  // A failed release is only reported; the copy has been handed over by then and remains valid.
  if (engine->ReleasePageModeData(&engine_page, kEngineVersion) == 0)
    Show(environment, kReleasePageModeDataFailed);
}

uint8_t ReleasePage(PageModeData* page) {
  if (page == nullptr) return 1;
  if (PageContent* content = page->content) {
    FrameGroup* groups[4] = {};
    int count = 0;
    // The same range in which CopyEnginePage copies groups; with other counts it left the list
    // null.
    if (content->group_count >= 1 && content->group_count <= 4) {
      // The groups are collected before any is freed, because each one holds the pointer to the
      // next. They are then freed from last to first.
      for (FrameGroup* g = content->first_group; g != nullptr && count < int(content->group_count);
           g = g->next)
        groups[count++] = g;
    }
    while (count > 0) {
      FrameGroup* group = groups[--count];
      std::free(group->positions);
      std::free(group);
    }
    FreePicture(content->template_picture);
    FreePicture(content->mask);
    std::free(content);
  }
  std::free(page);
  return 1;
}

}  // namespace lumo::bridge
