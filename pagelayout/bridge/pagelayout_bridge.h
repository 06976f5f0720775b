/* The exports of the page-layout bridge, libLumoTo720MPagelayout.so ("LumoTo720MPagelayout.dll"),
 * and the host through which it shows its Save As dialog and its messages. */
#ifndef LUMO_PAGELAYOUT_BRIDGE_H
#define LUMO_PAGELAYOUT_BRIDGE_H

#include <stdint.h>

#include "pagelayout/page_records.h"

#ifdef __cplusplus
extern "C" {
#endif

#define LUMO_PAGELAYOUT_LIBRARY "LumoTo720MPagelayout.dll"

/* What the Save As dialog is asked to be. */
typedef struct PagelayoutSaveDialog {
  const char* filter;            /* description and pattern pairs, each followed by '|' */
  const char* default_extension; /* added to a name typed without one */
  const char* initial_name;      /* the name proposed */
  uint8_t hide_read_only;        /* no read-only box */
  uint8_t confirm_overwrite;     /* ask before an existing file is replaced */
} PagelayoutSaveDialog;

/* The program around the bridge. Any function may be null: a null dialog cancels, a null message
 * or detail goes nowhere. */
typedef struct PagelayoutHost {
  void* context;
  /* Writes the chosen path (zero-terminated, fewer than `capacity` bytes) and returns 1; 0 when
   * the user cancelled or the path does not fit. */
  uint8_t (*ask_save_path)(void* context, const PagelayoutSaveDialog* dialog, char* path,
                           uint32_t capacity);
  /* A modal box with one OK button and a warning icon. */
  void (*show_message)(void* context, const char* text, const char* caption);
  /* What exactly went wrong behind the last message, for logs and the command-line tool. */
  void (*report_detail)(void* context, const char* text);
} PagelayoutHost;

typedef uint8_t (*LumoTo720MPagelayoutFunction)(PageModeData* page);
typedef void (*Pagelayout720MToLumoFunction)(const char* path, PageModeData** page);
typedef uint8_t (*ReleasePagelayoutFunction)(PageModeData* page);
typedef void (*SetPagelayoutHostFunction)(const PagelayoutHost* host);

/* Export: asks for the target, turns the caller's mask into 24-bit grey in place, names the page
 * after the chosen file and writes it; 1 when the file was written. */
uint8_t LumoTo720MPagelayout(PageModeData* page);
/* Import: on success stores a new page that only ReleasePagelayout may free; on failure leaves
 * *page as it was. */
void Pagelayout720MToLumo(const char* path, PageModeData** page);
/* Frees a page that Pagelayout720MToLumo handed back; always 1. */
uint8_t ReleasePagelayout(PageModeData* page);
/* The host for the calls that follow, until the library is unloaded; null for none. The host is
 * copied; its context must outlive those calls. */
void SetPagelayoutHost(const PagelayoutHost* host);

#ifdef __cplusplus
}
#endif

#endif /* LUMO_PAGELAYOUT_BRIDGE_H */
