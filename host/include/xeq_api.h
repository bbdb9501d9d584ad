/* What the host libraries export: the declarations marked XEQ_API, nothing
 * else. The libraries are built with hidden visibility, so their inner
 * classes, the containers they instantiate and the JSON library they use
 * stay inside them, and a plug-in built against another copy of those can
 * never bind to the host's. cmake/check_host_exports.sh holds every
 * library to exactly these declarations. */
#ifndef XEQ_API_H
#define XEQ_API_H

#if defined(__GNUC__)
#define XEQ_API __attribute__((visibility("default")))
#else
#define XEQ_API
#endif

#endif /* XEQ_API_H */
