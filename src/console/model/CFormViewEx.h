// CFormViewEx: the base of every console page model. A page fills itself from the
// configuration once (Fill, the old OnInitialUpdate), copies its values back on save
// (CommitSettings, which may run any number of times with the same effect) and reacts to an
// edited value (OnPropertyChanged). Until its first Fill has ended the page is not
// initialised, and reactions then do not mark the configuration modified: filling a control
// must not look like an edit. Main thread only.
#pragma once

#include <string>

class CMasterConfig;

namespace console {

class CFormViewEx {
public:
    explicit CFormViewEx(CMasterConfig& config) : m_config(config) {}
    virtual ~CFormViewEx() = default;
    CFormViewEx(const CFormViewEx&) = delete;
    CFormViewEx& operator=(const CFormViewEx&) = delete;

    // Reads the configuration into the page, then sets the initialised flag.
    void InitialUpdate();
    virtual void CommitSettings() {}
    // True while the page holds values its last CommitSettings could not store; the page has
    // told the user why. The save then leaves the configuration marked modified.
    virtual bool KeepsUnstoredValues() const { return false; }
    // The page became the shown page (called on every showing): pages that show state kept
    // elsewhere (counts, other pages' lists) read it again here.
    virtual void OnShow() {}
    // The shared reaction: mark the configuration modified, once the page is initialised.
    virtual void OnPropertyChanged(const std::string& property);

    bool IsInitialised() const { return m_bInitialised; }
    CMasterConfig& Config() const { return m_config; }

protected:
    virtual void Fill() {}
    // Marks the configuration modified unless the page is still filling itself.
    void MarkModified();

private:
    CMasterConfig& m_config;
    bool m_bInitialised = false;
};

// A page that exists only by name until its own model lands: it reads and writes nothing.
class CNamedPage : public CFormViewEx {
public:
    using CFormViewEx::CFormViewEx;
};

}  // namespace console
