#pragma once
/* The plain C interface between the self-extractor program and its window module.
 *
 * The program is linked with its own static C++ runtime so that it needs nothing but
 * the C library; the module links the system's Qt and with it the system's C++
 * runtime. Two runtimes live in one process, so nothing but C crosses between them:
 * texts are NUL-terminated UTF-8, answers are ints, callbacks are plain functions with
 * a context pointer, and no C++ exception ever leaves a function on either side. The
 * program owns the engine; the window only asks it to run and answers its events. */

#ifdef __cplusplus
extern "C" {
#endif

/* Raised whenever a structure below changes; the program refuses another version. */
#define QUIBA_STUB_WINDOW_API_VERSION 1
/* The module's one exported function, of type QuibaStubWindowRunFunc. */
#define QUIBA_STUB_WINDOW_ENTRY "QuibaStubWindowRun"

/* Why an entry is skipped (the reasons the window tells apart). */
enum { QUIBA_STUB_SKIP_OTHER = 0, QUIBA_STUB_SKIP_BAD_PASSWORD = 1 };

/* The window's answers to the engine during one extraction; all are called on the
 * thread that called Extract, from inside it. */
typedef struct QuibaStubRunEvents {
    void* Context;
    /* Lets the window system handle pending input and painting. */
    void (*ProcessMessages)(void* context);
    void (*TotalPercentDone)(void* context, int percent);
    /* An entry starts; nonzero skips it. */
    int (*StartUnZip)(void* context, int index, const char* fileName);
    /* The entry's file exists; nonzero replaces it. */
    int (*PromptForOverwrite)(void* context, int index);
    /* The password did not fit the entry: a new one (owned by the window, valid until
     * the next call), or NULL to give the entry up. */
    const char* (*BadPassword)(void* context, int index);
    void (*SkippingFile)(void* context, int reason, int index);
    /* The run is over; the engine's DestDir is the folder extracted to. */
    void (*UnZipComplete)(void* context);
    /* A message the engine shows (an error), with its caption. */
    void (*Message)(void* context, const char* caption, const char* text);
} QuibaStubRunEvents;

typedef struct QuibaStubRunOptions {
    const char* DestDir;
    int OverwriteMode; /* 0 prompt, 1 always, 2 never, 3 if newer, 4 if older */
    int ReplaceReadOnly;
} QuibaStubRunOptions;

/* The package as the program has opened it. Texts returned are owned by the program
 * and stay valid until the next call of the same function. */
typedef struct QuibaStubPackage {
    int ApiVersion;
    void* Context;
    /* The package file, and the settings block read from its archive comment. */
    const char* PackagePath;
    const char* SettingsBlock;
    int (*EntryCount)(void* context);
    const char* (*EntryName)(void* context, int index);
    int (*MethodSupported)(void* context, int index);
    /* Extracts every entry; returns how many were extracted, or -1 when an error ended
     * the run, its message then in error (capacity bytes, NUL included). */
    int (*Extract)(void* context, const QuibaStubRunOptions* options, const QuibaStubRunEvents* events, char* error,
                   int capacity);
    const char* (*DestDir)(void* context);
} QuibaStubPackage;

/* Shows the window for package and returns the program's exit status. */
typedef int (*QuibaStubWindowRunFunc)(const QuibaStubPackage* package, int argc, char** argv);

#ifdef __cplusplus
}
#endif
