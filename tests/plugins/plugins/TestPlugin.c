/* A plug-in for the plug-in manager's tests. One source, built in several variants that each
 * break one rule of the interface (see tests/config/CMakeLists.txt). The unload and notify
 * entries append a line to the file named by SORVANE_TEST_PLUGIN_TRACE, so the tests see the
 * order of the calls. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "sorvane_plugin.h"

#ifndef TEST_PLUGIN_NAME
#define TEST_PLUGIN_NAME "goodplugin"
#endif

static void Trace(const char* what)
{
    const char* path = getenv("SORVANE_TEST_PLUGIN_TRACE");
    if (path == NULL)
        return;
    FILE* file = fopen(path, "a");
    if (file == NULL)
        return;
    fprintf(file, "%s %s\n", what, TEST_PLUGIN_NAME);
    fclose(file);
}

static void Entry(void) {}
static void Unload(void) { Trace("unload"); }
static void Notify(const char* text) { Trace(text); }
#ifdef TEST_PLUGIN_REFUSING
static int LoadCheck(void) { return 1; }
#else
static int LoadCheck(void) { return 0; }
#endif

static TemplatePluginInfo info;

static const TemplatePluginInfo* FillInfo(void)
{
    memset(&info, 0, sizeof info);
    info.interfaceVersion = SORVANE_PLUGIN_INTERFACE_VERSION;
#ifdef TEST_PLUGIN_WRONG_VERSION
    info.interfaceVersion = 0x00010001u;
#endif
#ifdef TEST_PLUGIN_LONG_NAME
    memset(info.name, 'x', 100);
#else
    strncpy(info.name, TEST_PLUGIN_NAME, sizeof info.name - 1);
#endif
    info.type = SORVANE_PLUGIN_TYPE_BODY;
    info.entry = (void*)&Entry;
    info.typedEntry = (void*)&Entry;
#ifdef TEST_PLUGIN_UNTYPED
    info.typedEntry = NULL;
#endif
    info.loadCheck = &LoadCheck;
    info.unload = &Unload;
    info.notify = &Notify;
    return &info;
}

#ifndef TEST_PLUGIN_NO_EXPORT
__attribute__((visibility("default"))) const TemplatePluginInfo* GetTemplatePluginInfo(void)
{
    return FillInfo();
}
#else
/* The record exists, but under another name than the interface asks for. */
__attribute__((visibility("default"))) const TemplatePluginInfo* GetPluginInfoUnderAnotherName(void)
{
    return FillInfo();
}
#endif
