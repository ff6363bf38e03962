// The class database's tables, made and brought forward by the player itself: a version table
// (one row, the version of the tables) and, in the schema "lumiread", the books (digest and
// title) and the answers, one row per journal record keyed by machine, pupil, book and the
// record's offset in its journal, with the exercise's title path so that a report needs no book.
#pragma once

#include <optional>

#include "classroom/class_error.h"

namespace lumiread {

class ClassConnection;

// The version of the tables this program writes and reads.
inline constexpr int kClassSchemaVersion = 1;

// The version the database's tables are of: 0 when there are none. nullopt with kForeignSchema
// when the version table holds no single whole number, or with the connection's error.
std::optional<int> ReadClassSchemaVersion(ClassConnection& connection, ClassError* error = nullptr);

// Makes the tables, or brings older ones forward step by step, in one transaction under an
// advisory lock, so that machines starting at once take turns and the second finds the work
// done. Tables already of this version cost one statement. False with kNewerSchema (nothing is
// touched), kForeignSchema, or the connection's or the server's error (the transaction is rolled
// back).
bool PrepareClassSchema(ClassConnection& connection, ClassError* error = nullptr);

}  // namespace lumiread
