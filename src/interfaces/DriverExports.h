/* The exports of the sensor driver libraries "XXDriver.DLL" (the ECG units) and "pws55.dll" /
   "pws3x.dll" (the pulse-wave sensor): plain C functions looked up by name at each open.
   Handles are ints, negative meaning failure; samples are read per channel as doubles.

   XXDriver.DLL must export every function below except SetGainFactor; Open, SetIniFile,
   Reset_CO2_T0_0 and Callibrate_CO2_T0_5 are optional (Initialize opens without Open).
   The pulse-wave libraries export Open, Initialize, Signal_Rate, Signal_Name,
   Minimum_Value, Maximum_Value, Total_Channels, Error_Message, Read_Buffer, Close and
   Send_Command; pws55.dll adds SetGainFactor. */
#ifndef ZEL_DRIVER_EXPORTS_H
#define ZEL_DRIVER_EXPORTS_H

#ifdef __cplusplus
extern "C" {
#endif

/* The library's settings file, before the open: its full path, flags 0. */
typedef void (*DriverSetFileNameFn)(const char* path, int flags);
typedef void (*DriverSetIniFileFn)(const char* path);
/* Opens unit `unit` (1) in `mode`; the handle, 0 or more, or a negative error. */
typedef int (*DriverOpenFn)(int unit, int mode);
typedef int (*DriverInitializeFn)(int unit, int mode);
/* The number of channels of the open unit; negative: failure. */
typedef int (*DriverTotalChannelsFn)(int handle);
/* Samples per second of a channel. */
typedef double (*DriverSignalRateFn)(int handle, int channel);
typedef const char* (*DriverSignalNameFn)(int handle, int channel);
/* The display limits of a channel. */
typedef double (*DriverValueLimitFn)(int handle, int channel);
typedef const char* (*DriverErrorMessageFn)(int code);
/* Writes at most `count` new values of the channel into `buffer` and returns how many it
   wrote (0: none yet); negative: an error code. */
typedef int (*DriverReadBufferFn)(int handle, int channel, double* buffer, int count);
typedef int (*DriverReadDftFn)(int handle, int channel, double* buffer, int count);
typedef void (*DriverCloseFn)(int handle);
typedef int (*DriverPauseFn)(int handle, int pause);
typedef int (*DriverIsImpedanceModeFn)(int handle);
typedef int (*DriverSendCommandFn)(int handle, const char* command);
typedef int (*DriverCo2Fn)(int handle);
/* The input gain of the pulse-wave sensor: 0 to 7, or 255 for the library's own. */
typedef void (*DriverSetGainFactorFn)(int gain);

#ifdef __cplusplus
}
#endif

#endif
