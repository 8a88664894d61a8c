/* The one export of the breath-pacer library "Pacer.dll", called right after loading:
   it shows the pacer's window and returns. When the user closes that window the library
   calls `closed` with `context`, once; the library may be unloaded only after that call
   has returned. */
#ifndef ZEL_PACER_EXPORTS_H
#define ZEL_PACER_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void (*PacerClosedFn)(void* context);
typedef void (*PacerShowFn)(PacerClosedFn closed, void* context);

#ifdef __cplusplus
}
#endif

#endif
