// XmlAllocationFault: libxml2's allocator for the life of the object (xmlGcMemSetup), the C
// library's, counting what it is asked for and failing one chosen allocation, as a machine out
// of memory does; the ones after it succeed again. One at a time; the thread that parses.
#pragma once

#include <libxml/xmlmemory.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace rsstest {

class XmlAllocationFault {
public:
    XmlAllocationFault()
    {
        xmlGcMemGet(&m_free, &m_malloc, &m_mallocAtomic, &m_realloc, &m_strdup);
        Reset(0, 0);
        xmlGcMemSetup(&Free, &Malloc, &Malloc, &Realloc, &Strdup);
    }
    ~XmlAllocationFault() { xmlGcMemSetup(m_free, m_malloc, m_mallocAtomic, m_realloc, m_strdup); }
    XmlAllocationFault(const XmlAllocationFault&) = delete;
    XmlAllocationFault& operator=(const XmlAllocationFault&) = delete;

    // From now on the `nth` allocation of at least `minimumBytes` fails (none with 0);
    // counting starts again.
    void FailAt(long nth, std::size_t minimumBytes = 0) { Reset(nth, minimumBytes); }

    // The allocations of at least the minimum counted since FailAt, and whether one failed.
    long Counted() const { return State().counted; }
    bool Failed() const { return State().failed; }

private:
    struct Counts {
        long failAt = 0;
        std::size_t minimumBytes = 0;
        long counted = 0;
        bool failed = false;
    };

    static Counts& State()
    {
        static Counts counts;
        return counts;
    }
    static void Reset(long nth, std::size_t minimumBytes) { State() = {nth, minimumBytes, 0, false}; }

    static bool Fails(std::size_t bytes)
    {
        Counts& counts = State();
        if (bytes < counts.minimumBytes || ++counts.counted != counts.failAt)
            return false;
        counts.failed = true;
        return true;
    }
    static void Free(void* memory) { std::free(memory); }
    static void* Malloc(std::size_t bytes) { return Fails(bytes) ? nullptr : std::malloc(bytes); }
    static void* Realloc(void* memory, std::size_t bytes) { return Fails(bytes) ? nullptr : std::realloc(memory, bytes); }
    static char* Strdup(const char* text)
    {
        const std::size_t bytes = std::strlen(text) + 1;
        if (Fails(bytes))
            return nullptr;
        char* copy = static_cast<char*>(std::malloc(bytes));
        if (copy != nullptr)
            std::memcpy(copy, text, bytes);
        return copy;
    }

    xmlFreeFunc m_free = nullptr;
    xmlMallocFunc m_malloc = nullptr;
    xmlMallocFunc m_mallocAtomic = nullptr;
    xmlReallocFunc m_realloc = nullptr;
    xmlStrdupFunc m_strdup = nullptr;
};

}  // namespace rsstest
