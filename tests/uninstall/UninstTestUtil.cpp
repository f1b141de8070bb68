/*
 * Prepares and clears the files, folders and registry values the uninstaller tests work on, and
 * reads back what a run left behind. TempDir builds on MakeDirs and RemoveTree for its whole life,
 * from an emptied folder at construction to its removal at destruction. Failures of the setting
 * and deleting calls are not reported, so a test has to check the result itself.
 */
#include "UninstTestUtil.h"

#include <shlobj.h>

#include <cstdio>

namespace uxt {

const char kProductKey[] = "Software\\Marrowfen\\Vextrace";

void MakeDirs(const std::string& path) {
  size_t slash = path.find_last_of('\\');
  // Parents come first, and the recursion ends at the drive: for C:\a\b the slash at 4 leads to
  // C:\a, whose slash at 2 stops it. Folders that already exist just make CreateDirectoryA fail,
  // which is ignored.
  if (slash != std::string::npos && slash > 2) MakeDirs(path.substr(0, slash));
  CreateDirectoryA(path.c_str(), nullptr);
}

void RemoveTree(const std::string& dir) {
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      std::string name = fd.cFileName;
      if (name == "." || name == "..") continue;
      std::string full = dir + "\\" + name;
      // DeleteFileA refuses read-only files, so the attributes are reset first. fd still holds the
      // listed ones for the directory test below.
      SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveTree(full);
      else DeleteFileA(full.c_str());
    } while (FindNextFileA(h, &fd));
    FindClose(h);
  }
  // Works only on an empty folder, hence after the loop and with the search handle closed.
  RemoveDirectoryA(dir.c_str());
}

bool FileExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirExists(const std::string& path) {
  DWORD a = GetFileAttributesA(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, so without the first test a missing path would pass
  // as a folder.
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ExeDir() {
  char path[MAX_PATH] = "";
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string s = path;
  return s.substr(0, s.find_last_of('\\'));
}

TempDir::TempDir(const char* tag) {
  char temp[MAX_PATH] = "";
  GetTempPathA(MAX_PATH, temp);
  static int serial = 0;
  char name[MAX_PATH];
  // GetTempPathA ends its path with a backslash, so the format adds none. The process id and the
  // serial keep folders with the same tag apart.
  snprintf(name, sizeof name, "%svxun-%s-%lu-%d", temp, tag, GetCurrentProcessId(), ++serial);
  root_ = name;
  // An earlier process with the same id may have left this folder behind.
  RemoveTree(root_);
  MakeDirs(root_);
}

TempDir::~TempDir() { RemoveTree(root_); }

std::string TempDir::Dir(const std::string& rel) const {
  std::string p = Sub(rel);
  MakeDirs(p);
  return p;
}

std::string TempDir::Write(const std::string& rel, const std::string& bytes) const {
  std::string p = Sub(rel);
  MakeDirs(p.substr(0, p.find_last_of('\\')));
  FILE* f = fopen(p.c_str(), "wb");
  if (f) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return p;
}

std::string SysText(DWORD code) {
  char text[512] = "";
  FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0x400, text,
                 sizeof text, nullptr);
  return text;
}

std::string Problem(DWORD code) { return "\n***Problem: " + SysText(code); }

bool KeyExists(HKEY root, const char* path) {
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

void DeleteTree(HKEY root, const char* path) { RegDeleteTreeA(root, path); RegDeleteKeyA(root, path); }

void SetText(HKEY root, const char* path, const char* name, const std::string& text) {
  HKEY key;
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  // The size of a REG_SZ value includes the closing null: "abc" is stored as 4 bytes.
  RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                 static_cast<DWORD>(text.size() + 1));
  RegCloseKey(key);
}

void SetDword(HKEY root, const char* path, const char* name, DWORD value) {
  HKEY key;
  if (RegCreateKeyExA(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
  RegCloseKey(key);
}

std::string Text(HKEY root, const char* path, const char* name) {
  char buf[1024] = "";
  // One byte is held back so that buf stays terminated even when the stored string has no null.
  // Longer data fails the query and gives an empty result.
  DWORD size = sizeof buf - 1;
  DWORD type = 0;
  HKEY key;
  if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
  LONG rc = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

std::string Folder(int csidl) {
  char path[MAX_PATH] = "";
  if (FAILED(SHGetFolderPathA(nullptr, csidl, nullptr, 0, path))) return "";
  return path;
}

}  // namespace uxt
