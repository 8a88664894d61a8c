/* The exports of the electrode-check library "Impedance.dll". SetDevice (optional) names
   the device type first; Initialize shows the check over the given client rectangle of
   the program's main window (screen coordinates) with `title` as its caption and returns
   non-zero when the check has started, 0 when it refused. Later the library calls
   `answer` with `context` and IMPEDANCE_DONE or IMPEDANCE_CANCELLED, once; the library
   may be unloaded only after that call has returned. */
#ifndef ZEL_IMPEDANCE_EXPORTS_H
#define ZEL_IMPEDANCE_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

#define IMPEDANCE_DONE 1028
#define IMPEDANCE_CANCELLED 1029

typedef struct ImpedanceRect {
    int left;
    int top;
    int right;
    int bottom;
} ImpedanceRect;

typedef void (*ImpedanceAnswerFn)(void* context, int answer);
typedef void (*ImpedanceSetDeviceFn)(int deviceType);
typedef int (*ImpedanceInitializeFn)(ImpedanceAnswerFn answer, void* context, ImpedanceRect client, const char* title);

#ifdef __cplusplus
}
#endif

#endif
