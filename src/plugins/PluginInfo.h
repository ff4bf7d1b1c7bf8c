// _PLUGININFO: one configured plug-in of the plug-in settings table (name and Active flag).
#pragma once

enum class PluginKind { Header = 1, Body = 2 };

struct _PLUGININFO {
    char name[80] = {};  // NUL-terminated
    int kind = 0;        // a PluginKind value
    int Active = 0;
};
