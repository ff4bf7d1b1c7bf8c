/* A dynamic-loader audit library (LD_AUDIT) that refuses every wx, GTK, GDK and X11 library, so
 * a process runs as on a host without a desktop. Built without the sanitizers: the loader runs
 * it in a namespace of its own. */
#define _GNU_SOURCE
#include <link.h>
#include <stdint.h>
#include <string.h>

unsigned int la_version(unsigned int version)
{
    (void)version;
    return LAV_CURRENT;
}

char* la_objsearch(const char* name, uintptr_t* cookie, unsigned int flag)
{
    static const char* const refused[] = {"libwx_", "libgtk", "libgdk", "libX11"};
    (void)cookie;
    (void)flag;
    const char* slash = strrchr(name, '/');
    const char* file = slash != NULL ? slash + 1 : name;
    for (size_t i = 0; i < sizeof refused / sizeof refused[0]; ++i)
        if (strncmp(file, refused[i], strlen(refused[i])) == 0)
            return NULL;
    return (char*)name;
}
