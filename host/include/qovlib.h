/* qovlib: the host's system library — pointer lists (type only; operated on
 * through kpllib), text lists, per-thread trace frames.
 *
 * Threads: lists and text lists are not synchronised; each belongs to one
 * thread at a time. Trace frames are per thread. */
#ifndef QOVLIB_H
#define QOVLIB_H

#include <stdio.h>

#include "xeq_api.h"

#ifdef __cplusplus
extern "C" {
#endif

/* A list of untyped pointers. Kept as a ring buffer so that appending at the
 * tail, draining at the head and indexed access are all O(1); a list that has
 * never held more than one item keeps it in the descriptor (capacity 1) and
 * owns no block. The layout is public only so that a descriptor can live in
 * caller storage (kpl_list_init); touch it only through the kpl_list_*
 * operations. */
typedef struct QovT_Ll_Desc {
    union {
        void** cells; /* capacity 2 or more */
        void* item;   /* capacity 1 */
    };
    int head; /* index in cells of element 0 */
    int count;
    int capacity;
} QovT_Ll_Desc;

/* ---- text lists ---------------------------------------------------------- */
typedef struct QovS_Textlist QovT_Textlist;

XEQ_API QovT_Textlist* Qov_Textlist_Create(void);
/* Appends a copy of line at position (-1 = tail, -2 = head, else index
 * 0..count). Returns 1, or 0 for a null list or line or a bad position. */
XEQ_API int Qov_Textlist_Append(QovT_Textlist* list, const char* line, int position);
XEQ_API int Qov_Textlist_Count(const QovT_Textlist* list);
/* The line at index, owned by the list; null when out of range. */
XEQ_API const char* Qov_Textlist_Line_Get(const QovT_Textlist* list, int index);
XEQ_API void Qov_Textlist_Destroy(QovT_Textlist* list);

/* ---- trace frames -------------------------------------------------------- */
/* Fixed depth of the recorded frame stack; deeper frames are counted but not
 * recorded, so a runaway recursion cannot write past the stack. */
#define QOVC_FSTACK_MAX_DEPTH 256

typedef struct QovT_Fstack_Static_Info {
    const char* label; /* the function's signature text, static storage */
} QovT_Fstack_Static_Info;

typedef struct QovT_Thread_Local_Data {
    int depth; /* frames currently open (may exceed QOVC_FSTACK_MAX_DEPTH) */
    const QovT_Fstack_Static_Info* frames[QOVC_FSTACK_MAX_DEPTH];
    int lines[QOVC_FSTACK_MAX_DEPTH];
} QovT_Thread_Local_Data;

/* The thread-data slot. POSIX has no per-module TLS callbacks, so the slot is
 * a pthread key whose destructor frees a thread's data when it exits. A host
 * that runs every plug-in call on one thread clears QovS_Mt_Multiple_Threads
 * before it loads any plug-in: frames then use the single-thread pointer and
 * cost no thread-local look-up. */
XEQ_API extern int QovS_Mt_Multiple_Threads;
XEQ_API extern unsigned int QovS_Thread_Data_Key; /* a pthread_key_t */
XEQ_API extern QovT_Thread_Local_Data* QovS_Single_Thread_Local_Data_Ptr;

/* Called, when set, with every frame opened and the depth it opens at: the
 * stand-in host's frame recorder (xeq_host.h) sets it for tests. */
typedef void (*QovT_Fstack_Open_Hook)(const QovT_Fstack_Static_Info* info, int depth);
XEQ_API extern QovT_Fstack_Open_Hook QovS_Fstack_Open_Hook;

/* The calling thread's data, created on first use. Never null. */
XEQ_API QovT_Thread_Local_Data* Qov_Thread_Data_Get(void);
/* Frames currently open on the calling thread. */
XEQ_API int Qov_Fstack_Depth(void);
/* Prints the calling thread's open frames, innermost first. */
XEQ_API void Qov_Fstack_Print(FILE* out);

#ifdef __cplusplus
} /* extern "C" */

/* The calling thread's data, fetched inline when the host runs plug-ins on
 * one thread: every traced function asks for it on entry. */
inline QovT_Thread_Local_Data* Qov_Thread_Data_Current() noexcept {
    if (QovS_Mt_Multiple_Threads == 0) {
        QovT_Thread_Local_Data* single = QovS_Single_Thread_Local_Data_Ptr;
        if (single != nullptr) [[likely]]
            return single;
    }
    return Qov_Thread_Data_Get();
}

/* A frame opened on construction and closed on destruction, so every exit
 * path closes it. Costs one thread-data fetch, a store and an increment. The
 * close stores the depth the frame opened at rather than decrementing: frames
 * nest, so it is the same value, and the store waits for no load of the depth,
 * which a run of short traced calls would otherwise chain one after another. */
class QovT_Fstack_Local_Info {
public:
    QovT_Fstack_Local_Info(const QovT_Fstack_Static_Info* info, int line,
                           QovT_Thread_Local_Data* data) noexcept
        : data_(data), depth_(data->depth) {
        data_->depth = depth_ + 1;
        if (depth_ < QOVC_FSTACK_MAX_DEPTH) {
            data_->frames[depth_] = info;
            data_->lines[depth_] = line;
        }
        if (QovS_Fstack_Open_Hook != nullptr) [[unlikely]]
            QovS_Fstack_Open_Hook(info, depth_);
    }
    ~QovT_Fstack_Local_Info() { data_->depth = depth_; }
    QovT_Fstack_Local_Info(const QovT_Fstack_Local_Info&) = delete;
    QovT_Fstack_Local_Info& operator=(const QovT_Fstack_Local_Info&) = delete;

private:
    QovT_Thread_Local_Data* data_;
    int depth_;
};

#define QOV_FRAME_CAT2(a, b) a##b
#define QOV_FRAME_CAT(a, b) QOV_FRAME_CAT2(a, b)
/* Opens a trace frame for the rest of the enclosing scope. */
#define QOV_FRAME(label_text)                                                                                \
    static const QovT_Fstack_Static_Info QOV_FRAME_CAT(qov_fs_info_, __LINE__) = {label_text};               \
    QovT_Fstack_Local_Info QOV_FRAME_CAT(qov_fs_local_, __LINE__)(&QOV_FRAME_CAT(qov_fs_info_, __LINE__),    \
                                                                  __LINE__, Qov_Thread_Data_Current())
#endif /* __cplusplus */

#endif /* QOVLIB_H */
