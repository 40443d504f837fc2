/* Export marker for the functions that Vireo's shared libraries offer by name. */
#ifndef VIREO_API_H
#define VIREO_API_H

#if defined(_WIN32)
#define VIREO_API __declspec(dllexport)
#elif defined(__GNUC__)
#define VIREO_API __attribute__((visibility("default")))
#else
#define VIREO_API
#endif

#ifdef __cplusplus
#define VIREO_EXTERN_C_BEGIN extern "C" {
#define VIREO_EXTERN_C_END }
#else
#define VIREO_EXTERN_C_BEGIN
#define VIREO_EXTERN_C_END
#endif

#endif
