// _PLUGININFO: one configured plug-in of the plug-in settings table (name and Active flag).
#pragma once

enum PluginKind { PluginKindHeader = 1, PluginKindBody = 2 };

struct _PLUGININFO {
    char name[80] = {};  // NUL-terminated
    int kind = 0;        // PluginKind
    int Active = 0;
};
