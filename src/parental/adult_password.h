// The adults' password: the settings dialog, the shut-down command, the exit of a
// turned-off kiosk and the reveal of a hidden menu ask for it when one is set. It is kept
// as a salted slow hash (Argon2id, as libsodium writes it) in one small file of the
// user's data folder; the password itself is never stored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lumiread {

enum class ParentalError {
  kNone = 0,
  kNoMemory,       // the hash could not get its working memory
  kWrongPassword,  // a password was checked and it is not the one stored
  kEmptyPassword,  // an empty password cannot be set
  kDamaged,        // the file holds something other than a password hash of this program
  kCannotRead,     // the file exists but cannot be read
  kCannotWrite,    // the file could not be written or removed
};

// The file in a data folder (ending in '/').
std::string AdultPasswordPath(const std::string& data_folder);

// The stored hash when the bytes of a password file are one: the Argon2id string as
// libsodium writes it, optionally followed by one line break. nullopt otherwise.
std::optional<std::string> ParseAdultPasswordFile(std::string_view bytes);

class AdultPassword {
 public:
  // The password kept in the file at path (AdultPasswordPath). What the file holds now is held
  // as well: a password that was set stays set when its file (or its folder) is renamed, moved
  // or deleted behind the program's back.
  explicit AdultPassword(std::string path);

  const std::string& path() const { return path_; }

  // Whether a password is set: anything at the path counts, so that a damaged or
  // unreadable file keeps the guarded actions closed instead of opening them; so does a
  // password held since the start or the last Set whose file has vanished.
  bool IsSet() const;

  // Stores the password as a new salted hash, replacing the file atomically. An empty
  // password is refused (kEmptyPassword); Remove takes the password away.
  bool Set(std::string_view password, ParentalError* error = nullptr);

  // True when the password is the one stored (in the file, or held when the file vanished).
  // False with kWrongPassword when it is not, kDamaged, kCannotRead or kNoMemory when it cannot
  // be told; a missing file with nothing held is kCannotRead as well, since IsSet said there
  // was one.
  bool Check(std::string_view password, ParentalError* error = nullptr) const;

  // Removes the password; true when none is left.
  bool Remove(ParentalError* error = nullptr);

 private:
  std::string path_;
  // The file's bytes as read at the start or written by the last Set; none after Remove or
  // when there was no file.
  std::optional<std::string> held_;
};

// A short English description of the error, for messages and logs.
const char* DescribeParentalError(ParentalError error);

}  // namespace lumiread
