// Reading startup command lines the way Windows reads them: where the program ends and its
// arguments begin, and the programs of a Win.ini "Run" or "Load" line.
#pragma once
#include <functional>
#include <string>
#include <vector>

// A command line taken apart.
struct CommandParts {
    std::wstring program;     // without surrounding quotes
    std::wstring arguments;   // trimmed; empty when there are none
    bool quoted = false;      // the program was written in double quotes
};

// Whether a path names an existing file; tests replace it, the default asks the file system.
using FileExistsTest = std::function<bool(const std::wstring& path)>;

// Splits a command line: a quoted program runs to its closing quote; an unquoted one runs to the
// end of its executable name before any " /" (".exe", ".com", ".bat", ... followed by a blank, a
// tab, a slash or the end), else to the end of the first blank-separated prefix naming an
// existing file, else to the first blank. "x.exe -min" and "x.exe/min" both give the program "x.exe".
CommandParts ParseCommandLine(const std::wstring& command, const FileExistsTest& exists = {});

// One program of a Win.ini "Run"/"Load" line: its text exactly as written (quotes included) and
// where it stands in the line.
struct IniCommand {
    std::wstring text;
    size_t start = 0;
    size_t length = 0;
};

// The programs of a Win.ini line, separated by blanks or tabs; each one read as ParseCommandLine
// reads a program (a quoted path with blanks is one program, so is an unquoted path that runs to
// its executable name), together with the switches that follow it (words starting with "/" or
// "-", and text glued to a closing quote): "\"C:\Program Files\t.exe\" /min a.exe" holds two.
std::vector<IniCommand> SplitIniCommands(const std::wstring& line, const FileExistsTest& exists = {});

// Removes exactly one program whose text equals `command` (the first such), with the blanks that
// separated it from its neighbour; every other character of the line stays. False, and the line
// unchanged, when no program of the line is that command.
bool RemoveIniCommand(std::wstring& line, const std::wstring& command, const FileExistsTest& exists = {});

// Whether the line lists the command as one of its programs.
bool HasIniCommand(const std::wstring& line, const std::wstring& command, const FileExistsTest& exists = {});

// The line with the command added at its end: the command alone for an empty line, else the line
// (trailing blanks dropped), one blank and the command.
std::wstring AppendIniCommand(const std::wstring& line, const std::wstring& command);

// What is known of the program a command line starts.
enum class ProgramPresence {
    Found,     // it is there
    Missing,   // it is surely gone: starting the command would fail
    Unknown,   // it cannot be told from here (a network or removable drive, a relative path, an
               // environment variable this process does not know, a name without extension)
};

// Looks for the program of a command line as Windows would start it: environment variables
// expanded, the program part read as ParseCommandLine reads it, a path without extension also
// tried with the executable extensions (PATHEXT). A full path is looked at only on a fixed or RAM
// drive. A bare name is looked up under "App Paths" (user and machine, both registry views), then
// along the search path (the Windows folders and PATH); one without extension that is found
// nowhere is Unknown, since Windows may know it by other means.
ProgramPresence FindProgram(const std::wstring& command);

// The file-name part of a program path (after the last backslash, slash or colon).
std::wstring ProgramFileName(const std::wstring& program);
