#include "core/hookroutine.h"


QString HookRoutineTemplate()
{
    static const char *const lines[] = {
        " ; KRVStudio hook routine. See corresponding functions for details.",
        " ;",
        " ; Formal parameters of every function:",
        " ;   Username   - the user name given at database log-on",
        " ;   ObjectName - the name of the object",
        " ;   ObjectType - the type of the object:",
        " ;                \"CLS\" - class",
        " ;                \"INT\" - INT routine",
        " ;                \"MAC\" - MAC routine",
        " ;                \"BAS\" - Basic routine",
        " ;                \"CSP\" - CSP file",
        " ;                \"CSR\" - CSR file",
        " ;   &OpenMode  - 0 - open read-write (default)",
        " ;                1 - open read-only",
        " ;                2 - deny access (for the PreRead function only)",
        " ;   &Message   - a text shown in a message box when not empty (empty by default)",
        " ;",
        " ; Every function returns 0 for success. Any other value (or a routine that is not",
        " ; compiled or fails at run time) makes the editor ignore OpenMode and Message, open",
        " ; the object read-write and tell the user the error code.",
        " ;",
        " ; Called after the object is loaded into the editor.",
        " ; OpenMode 0 or 1 chooses full or read-only access.",
        "PostRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
        " ; Called before the object is loaded into the editor.",
        " ; The only function that may set OpenMode to 2 (deny access),",
        " ; which cancels the loading.",
        "PreRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
        " ; Called when the user pressed Save, before the object is saved.",
        " ; OpenMode 1 cancels the save.",
        "PreSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
        " ; Called after the object is saved.",
        " ; OpenMode is ignored.",
        "PostSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
        " ; Called just before the object in the editor is marked modified.",
        " ; OpenMode 0 allows editing, 1 forbids further editing.",
        "PostModify(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
        " ; Called just after the object is closed in the editor.",
        " ; Nothing is read back.",
        "PostClose(Username, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 0",
    };
    QString text;
    for (const char *line : lines) {
        text += QLatin1String(line);
        text += QLatin1String("\r\n");
    }
    return text;
}
