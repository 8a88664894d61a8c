/* The exports of the export library "ExportData.dll", looked up by name after loading.

   The program offers sessions in the exchange file "exp.$$$" of the working folder, one
   line a session: "ClientRecID;display name;SessionRecID;date;" and a line feed (UTF-8).
   "InitExportByFile" lets the user choose among them and rewrites the file with the chosen
   lines in the same form: non-zero to go on, 0 when the user cancelled. "SessionExport"
   then gets one record a chosen client, with its trials, and writes them out itself; the
   records stay the program's and are valid only during the call. "Initialize" must be
   there, but the program does not call it. Texts are UTF-8 and end in a NUL. */
#ifndef ZEL_EXPORT_DATA_EXPORTS_H
#define ZEL_EXPORT_DATA_EXPORTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct ExportTextList {
    int32_t count;
    const char* const* items;
} ExportTextList;

/* One trial: its captions and values in the same order, and its R-R intervals in ms. */
typedef struct ExportTrialItem {
    ExportTextList captions;
    ExportTextList values;
    int32_t rrCount;
    const int32_t* rr;
} ExportTrialItem;

/* One client: the client's captions and values, and the trials of its chosen sessions. */
typedef struct ExportRecord {
    ExportTextList captions;
    ExportTextList values;
    int32_t trialCount;
    const ExportTrialItem* trials;
} ExportRecord;

typedef void (*ExportInitializeFn)(void);
/* window: the program's main view (a QWidget*); both other arguments are 0. */
typedef unsigned char (*InitExportByFileFn)(void* window, int32_t reserved1, int32_t reserved2);
typedef void (*SessionExportFn)(void* window, const ExportRecord* records, int32_t count);

#ifdef __cplusplus
}
#endif

#endif
