/* The page records that the program, the page-layout bridge and the page-layout engine hand each
 * other: plain C so that every side of the library boundary reads them alike.
 *
 * The fields stand in the engine's order. On a 32-bit build the records are 156, 64, 44 and 24
 * bytes with every field at its fixed offset (checked below). On a 64-bit build the pointer fields
 * are native pointers, so the fields after them move and the records grow; each record-size field
 * then holds the native record's size. Reserved bytes are zero in every record the program builds.
 */
#ifndef LUMO_PAGELAYOUT_PAGE_RECORDS_H
#define LUMO_PAGELAYOUT_PAGE_RECORDS_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 24-byte raster picture record: rows top-down, 3 bytes a pixel for 24 bits. */
typedef struct PictureRecord {
  int32_t type;   /* 0 */
  int32_t width;  /* pixels */
  int32_t height; /* pixels */
  int32_t stride; /* bytes per row: (width x bytes per pixel + 3) rounded down to a multiple of 4 */
  uint16_t planes; /* 1 */
  uint16_t bits;   /* 24 for the template; the mask 8 on the program's side, 24 on the engine's */
  uint8_t* pixels;
} PictureRecord;

/* A frame's top-left corner in page pixels. */
typedef struct FramePosition {
  int32_t x;
  int32_t y;
} FramePosition;

/* One photo group; groups are chained from group 1 on. */
typedef struct FrameGroup {
  uint32_t size;        /* sizeof(FrameGroup) */
  uint32_t frame_count; /* entries of positions */
  FramePosition* positions;
  int32_t frame_width; /* every frame of the group has this size */
  int32_t frame_height;
  uint8_t reserved_20[20];
  struct FrameGroup* next; /* null after the last group */
} FrameGroup;

typedef struct PageContent {
  uint32_t size; /* sizeof(PageContent) */
  uint8_t reserved_4[20];
  uint32_t frame_count; /* frames of all groups; the program reads the low byte */
  uint32_t group_count; /* 1 to 4 for a page the program can edit */
  uint8_t reserved_32[4];
  uint8_t template_present; /* 1 when `template_picture` is set */
  uint8_t mask_present;     /* 1 when `mask` is set */
  uint8_t reserved_38[6];
  PictureRecord* template_picture;
  PictureRecord* mask;
  uint8_t reserved_52[4];
  FrameGroup* first_group;
  uint8_t reserved_60[4];
} PageContent;

typedef struct PageModeData {
  uint32_t size;        /* sizeof(PageModeData) */
  uint16_t constant_3;  /* kPageConstant3 */
  uint8_t constant_1;   /* kPageConstant1 */
  uint8_t constant_100; /* kPageConstant100 */
  uint8_t reserved_8[25];
  uint8_t paper_code; /* 3, 6, 9 or 12; set by the bridge on export */
  uint8_t reserved_34[50];
  uint8_t orientation; /* 1 portrait, 2 landscape */
  uint8_t reserved_85[3];
  int32_t page_height; /* pixels */
  int32_t page_width;
  uint16_t constant_301a; /* kPageConstant301 */
  uint16_t constant_301b; /* kPageConstant301 */
  char name[40];          /* zero-terminated, at most 39 characters */
  uint16_t constant_1b;   /* kPageConstant1 */
  uint8_t reserved_142[10];
  PageContent* content;
} PageModeData;

enum {
  kPageConstant3 = 3,
  kPageConstant1 = 1,
  kPageConstant100 = 100,
  kPageConstant301 = 301,
  kPageNameCapacity = 40, /* 39 characters and the terminator */
  kPageOrientationPortrait = 1,
  kPageOrientationLandscape = 2
};

/* The record's size and the fixed values every page record carries; the rest is left alone. */
static inline void SetPageConstants(PageModeData* page) {
  page->size = sizeof(PageModeData);
  page->constant_3 = kPageConstant3;
  page->constant_1 = kPageConstant1;
  page->constant_100 = kPageConstant100;
  page->constant_301a = kPageConstant301;
  page->constant_301b = kPageConstant301;
  page->constant_1b = kPageConstant1;
}

#if defined(__cplusplus)
#define LUMO_PAGE_RECORD_CHECK(condition, what) static_assert(condition, what)
#else
#define LUMO_PAGE_RECORD_CHECK(condition, what) _Static_assert(condition, what)
#endif

LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, paper_code) == 33, "paper code at 33");
LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, orientation) == 84, "orientation at 84");
LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, page_height) == 88, "page height at 88");
LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, name) == 100, "name at 100");
LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, constant_1b) == 140, "constant at 140");
LUMO_PAGE_RECORD_CHECK(offsetof(PageModeData, content) == 152, "content at 152");
LUMO_PAGE_RECORD_CHECK(offsetof(PageContent, frame_count) == 24, "frame count at 24");
LUMO_PAGE_RECORD_CHECK(offsetof(PageContent, template_present) == 36, "present flags at 36");
LUMO_PAGE_RECORD_CHECK(offsetof(FrameGroup, positions) == 8, "positions at 8");
LUMO_PAGE_RECORD_CHECK(offsetof(PictureRecord, bits) == 18, "bits at 18");

#if UINTPTR_MAX == 0xFFFFFFFFu
/* 32-bit: the engine's layout, byte for byte. */
LUMO_PAGE_RECORD_CHECK(sizeof(PageModeData) == 156, "PageModeData is 156 bytes");
LUMO_PAGE_RECORD_CHECK(sizeof(PageContent) == 64, "PageContent is 64 bytes");
LUMO_PAGE_RECORD_CHECK(offsetof(PageContent, template_picture) == 44, "template at 44");
LUMO_PAGE_RECORD_CHECK(offsetof(PageContent, mask) == 48, "mask at 48");
LUMO_PAGE_RECORD_CHECK(offsetof(PageContent, first_group) == 56, "first group at 56");
LUMO_PAGE_RECORD_CHECK(sizeof(FrameGroup) == 44, "FrameGroup is 44 bytes");
LUMO_PAGE_RECORD_CHECK(offsetof(FrameGroup, frame_width) == 12, "frame width at 12");
LUMO_PAGE_RECORD_CHECK(offsetof(FrameGroup, next) == 40, "next group at 40");
LUMO_PAGE_RECORD_CHECK(sizeof(PictureRecord) == 24, "PictureRecord is 24 bytes");
LUMO_PAGE_RECORD_CHECK(offsetof(PictureRecord, pixels) == 20, "pixels at 20");
#endif

#ifdef __cplusplus
}
#endif

#endif /* LUMO_PAGELAYOUT_PAGE_RECORDS_H */
