/*
 * sorvane_plugin.h: the interface between Telmora Sorvane 10 and its plug-ins.
 *
 * A plug-in is a shared object "plugins/<name>.so" beside the sorvane10 executable. It exports
 * one C function, GetTemplatePluginInfo, which returns a pointer to a TemplatePluginInfo
 * record that the plug-in owns and keeps valid while it is loaded. The program calls the
 * plug-in only through the function pointers of that record, on its main thread.
 *
 * The record uses the natural alignment of the platform; a plug-in built against another
 * interface version is refused.
 */
#ifndef SORVANE_PLUGIN_H
#define SORVANE_PLUGIN_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SORVANE_PLUGIN_INTERFACE_VERSION 0x00020001u
/* Size of the name field, terminating NUL included. */
#define SORVANE_PLUGIN_NAME_SIZE 308

/* Plug-in types; both need typedEntry. */
#define SORVANE_PLUGIN_TYPE_HEADER 1
#define SORVANE_PLUGIN_TYPE_BODY 2

typedef struct TemplatePluginInfo {
    uint32_t reserved;                 /* not read by the program */
    uint32_t interfaceVersion;         /* must be SORVANE_PLUGIN_INTERFACE_VERSION */
    char name[SORVANE_PLUGIN_NAME_SIZE]; /* NUL-terminated; identifies the plug-in (any case) */
    int32_t type;                      /* SORVANE_PLUGIN_TYPE_* or another value */
    uint32_t reserved2;                /* not read by the program */
    void* entry;                       /* must not be null; never called by the program */
    int (*loadCheck)(void);            /* optional; non-zero refuses the plug-in */
    void (*unload)(void);              /* optional; called before the plug-in is unloaded */
    void (*configure)(void* parentWindow); /* optional; opens the plug-in's own settings */
    void (*notify)(const char* text);  /* required; receives notifications such as "end instance" */
    void* typedEntry;                  /* must not be null for the two types above; never called */
} TemplatePluginInfo;

typedef const TemplatePluginInfo* (*GetTemplatePluginInfoFunction)(void);

/* The one export of a plug-in. */
const TemplatePluginInfo* GetTemplatePluginInfo(void);

#ifdef __cplusplus
}
#endif

#endif /* SORVANE_PLUGIN_H */
