#pragma once

// The allocation counter and the lock recorder replace malloc, operator new and
// pthread_mutex_lock for the whole test program. AddressSanitizer and ThreadSanitizer replace the
// same functions, so a sanitizer build leaves them out, and the tests that rely on them with them.
#if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
 #define HARMOLUX_CAN_INTERPOSE 0
#else
 #define HARMOLUX_CAN_INTERPOSE 1
#endif
