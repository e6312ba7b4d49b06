// The three memory routines the core may use; machine/dos/string.cpp has
// them for the real-mode build.
#pragma once

typedef __SIZE_TYPE__ size_t;

#ifdef __cplusplus
extern "C" {
#endif
void* memcpy(void* to, const void* from, size_t count);
void* memmove(void* to, const void* from, size_t count);
void* memset(void* to, int value, size_t count);
#ifdef __cplusplus
}
#endif
