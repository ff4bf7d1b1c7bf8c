// tagINFOVERSION: one entry of the update list, or one of the program's own components that
// the update check compares the list with. A plain value; any thread.
#pragma once

#include <string>

struct tagINFOVERSION {
    std::string strVersion;      // list: "Version" without blanks; component: its file version
    std::string strFileName;     // list: "Filename" after its last '/'; component: path below the program folder
    std::string strTitle;
    int bNeeded = 0;             // 1 while the entry is to be installed
    int bPackage = 0;            // 1 for a ZIP package, 0 for a plain ".xml"/".mdb" file
    std::string strStatus = "Added";  // "Added", "Downloaded" once its download is complete
    std::string strDescription;
    std::string strMD5;          // MD5 of the installed file (list) or of the file on disk (component)
    std::string strFolder;       // "Filename" before its last '/'
    std::string strServerLink;   // folder of the package on the server
    double dSize = 0;
    int nPriority = 0;
    std::string strSHA256;       // SHA-256 of the download itself, from the signed list
};
