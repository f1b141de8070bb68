// Helpers shared by the uninstaller's unit and end-to-end tests: throwaway folders, the product
// key and the setup program's entry, the system's text for an error code.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace uxt {

// A fresh folder under the temp directory, removed with its contents when the object dies.
class TempDir {
 public:
  explicit TempDir(const char* tag);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return root_; }  // no trailing backslash
  std::string Sub(const std::string& rel) const { return root_ + "\\" + rel; }
  std::string Dir(const std::string& rel) const;                         // made with its parents
  std::string Write(const std::string& rel, const std::string& bytes = "x") const;

 private:
  std::string root_;
};

void MakeDirs(const std::string& path);
void RemoveTree(const std::string& path);
bool FileExists(const std::string& path);
bool DirExists(const std::string& path);
std::string ExeDir();  // folder of the running program, no trailing backslash

// The system's text for an error code, as the error reports append it.
std::string SysText(DWORD code);
// "\n***Problem: " and the system's text for code.
std::string Problem(DWORD code);

extern const char kProductKey[];  // Software\Marrowfen\Vextrace
bool KeyExists(HKEY root, const char* path);
void DeleteTree(HKEY root, const char* path);
void SetText(HKEY root, const char* path, const char* name, const std::string& text);
void SetDword(HKEY root, const char* path, const char* name, DWORD value);
std::string Text(HKEY root, const char* path, const char* name);

// A folder of the system (CSIDL), empty when it is not known.
std::string Folder(int csidl);

}  // namespace uxt
