#include <cstdio>

#include "app/CSorvane10App.h"

int main()
{
    CSorvane10App app;
    std::fprintf(stderr, "Telmora Sorvane 10 version %s: no run mode is available yet.\n", app.m_strVersion.c_str());
    return 1;
}
