#include "parental/adult_password.h"

#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "folders/whole_file.h"
#include "platform/atomic_file.h"

namespace lumiread {
namespace {

constexpr char kFileName[] = "adults-password.txt";
constexpr std::string_view kPrefix = "$argon2id$";

// The interactive limits: a guess costs the attacker a tenth of a second and 64 MiB.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool Initialise() {
  // Safe to call more than once and from several threads.
  return sodium_init() >= 0;
}

void Report(ParentalError* error, ParentalError code) {
  if (error != nullptr) *error = code;
}

}  // namespace

std::string AdultPasswordPath(const std::string& data_folder) { return data_folder + kFileName; }

std::optional<std::string> ParseAdultPasswordFile(std::string_view bytes) {
  if (!bytes.empty() && bytes.back() == '\n') bytes.remove_suffix(1);
  // The hash string and its terminator fit crypto_pwhash_STRBYTES.
  if (bytes.size() >= crypto_pwhash_STRBYTES || !bytes.starts_with(kPrefix)) return std::nullopt;
  for (const char c : bytes) {
    if (c <= ' ' || c > '~') return std::nullopt;
  }
  std::string hash(bytes);
  // Reads the parameters, salt and hash without hashing anything: -1 for a string that is
  // not an Argon2id hash.
  if (!Initialise() || crypto_pwhash_argon2id_str_needs_rehash(hash.c_str(), kOpsLimit, kMemLimit) < 0) {
    return std::nullopt;
  }
  return hash;
}

AdultPassword::AdultPassword(std::string path) : path_(std::move(path)) {
  FoldersError error = FoldersError::kNone;
  const FileBuffer bytes = ReadWholeFile(path_, &error);
  if (bytes) {
    held_ = std::string(bytes.view());
  } else if (error != FoldersError::kNotFound) {
    // Something unreadable is there: it stays a password nobody can give.
    held_ = std::string();
  }
}

bool AdultPassword::IsSet() const {
  return held_.has_value() || ::access(path_.c_str(), F_OK) == 0 || errno != ENOENT;
}

bool AdultPassword::Set(std::string_view password, ParentalError* error) {
  if (password.empty()) {
    Report(error, ParentalError::kEmptyPassword);
    return false;
  }
  char hash[crypto_pwhash_STRBYTES];
  // crypto_pwhash_str draws a new random salt for every call.
  if (!Initialise() || crypto_pwhash_str(hash, password.data(), password.size(), kOpsLimit, kMemLimit) != 0) {
    Report(error, ParentalError::kNoMemory);
    return false;
  }
  std::string text(hash);
  text += '\n';
  if (!WriteFileAtomically(path_, text.data(), text.size())) {
    Report(error, ParentalError::kCannotWrite);
    return false;
  }
  held_ = std::move(text);
  return true;
}

bool AdultPassword::Check(std::string_view password, ParentalError* error) const {
  FoldersError read_error = FoldersError::kNone;
  const FileBuffer bytes = ReadWholeFile(path_, &read_error);
  const bool vanished = !bytes && read_error == FoldersError::kNotFound && held_.has_value();
  if (!bytes && !vanished) {
    Report(error, read_error == FoldersError::kNoMemory         ? ParentalError::kNoMemory
                  : read_error == FoldersError::kNotRegularFile ? ParentalError::kDamaged
                                                                : ParentalError::kCannotRead);
    return false;
  }
  const std::optional<std::string> hash = ParseAdultPasswordFile(vanished ? *held_ : bytes.view());
  if (!hash) {
    Report(error, ParentalError::kDamaged);
    return false;
  }
  errno = 0;
  if (crypto_pwhash_str_verify(hash->c_str(), password.data(), password.size()) == 0) return true;
  // A mismatch sets EINVAL; the string was checked above, so anything else is the
  // hash's working memory.
  Report(error, errno == EINVAL ? ParentalError::kWrongPassword : ParentalError::kNoMemory);
  return false;
}

bool AdultPassword::Remove(ParentalError* error) {
  if (::unlink(path_.c_str()) == 0 || errno == ENOENT) {
    held_.reset();
    return true;
  }
  Report(error, ParentalError::kCannotWrite);
  return false;
}

const char* DescribeParentalError(ParentalError error) {
  switch (error) {
    case ParentalError::kNone:
      return "no error";
    case ParentalError::kNoMemory:
      return "not enough memory to hash the password";
    case ParentalError::kWrongPassword:
      return "wrong password";
    case ParentalError::kEmptyPassword:
      return "the password is empty";
    case ParentalError::kDamaged:
      return "the password file is damaged";
    case ParentalError::kCannotRead:
      return "the password file cannot be read";
    case ParentalError::kCannotWrite:
      return "the password file cannot be written";
  }
  return "unknown error";
}

}  // namespace lumiread
