// The engine's public face: DAO-style database, result set and error objects
// over a folder of FoxPro 2.6 / dBase III tables.
//
// Text is raw single-byte Windows-1251 everywhere: values travel as the bytes
// stored in the table, with no code-page conversion ever. Every failure is
// thrown as CDaoException carrying an engine error code and a Russian text in
// cp1251; an operation that throws changes nothing that was not already
// committed. Memory running out is one of them: 3035 (kResourceExceeded),
// whichever thread of the call it ran out on, never std::bad_alloc (unless
// not even the exception's text can be had).
//
// Not thread-safe: one thread uses a database and its result sets.

#ifndef TARVIK_ENGINE_DAO_H_
#define TARVIK_ENGINE_DAO_H_

#include <exception>
#include <memory>
#include <string>

#include "engine/dao_errors.h"

namespace tarvik {
class Env;
}

constexpr int dbOpenDynaset = 2;

// A field value. Values 0 and 1 of Type agree with the system's VT_EMPTY and
// VT_NULL, so either spelling compares the same.
class COleVariant {
 public:
  enum Type { VT_EMPTY = 0, VT_NULL = 1, VT_TEXT = 8 };

  COleVariant() = default;
  static COleVariant Null();
  static COleVariant Text(std::string bytes);

  // True for text that is not empty. An all-blank field reads as Null.
  bool HasValue() const;

  Type vt = VT_EMPTY;
  std::string text;  // for VT_TEXT: the stored bytes without trailing blanks
};

class CDaoException : public std::exception {
 public:
  CDaoException(long scode, std::string description);

  const char* what() const noexcept override;  // m_strDescription

  // Shows m_strDescription in a message box with an OK button. Defined by the
  // Windows program, never on the host.
  void ReportError(unsigned int nType = 0) const;

  long m_scode;                  // engine error code, see dao_errors.h
  std::string m_strDescription;  // Russian, cp1251
};

// A database is a folder; its tables are the folder's .dbf files, named by
// the file name without extension, case-insensitively. A table is held
// exclusively while a result set of this database has it open: every other
// open of the file, from this process or another, fails.
class CDaoDatabase {
 public:
  CDaoDatabase();
  // Uses env for every file access instead of the platform's; env is not
  // owned and must outlive this object.
  explicit CDaoDatabase(tarvik::Env* env);
  ~CDaoDatabase();
  CDaoDatabase(const CDaoDatabase&) = delete;
  CDaoDatabase& operator=(const CDaoDatabase&) = delete;

  // name: the folder (a trailing separator is allowed). connect: "FoxPro 2.6;"
  // or "" (the same). bExclusive is always in effect for tables; bReadOnly
  // makes every write fail. Throws when the folder is missing or holds no
  // table, or for an unknown connect string.
  void Open(const char* name, bool bExclusive = false, bool bReadOnly = false,
            const char* connect = "");
  bool IsOpen() const;
  // Closes the result sets still open on it and releases every table. A
  // transaction still open is rolled back.
  void Close();

  // A transaction over one table of this database: the rows written by
  // Update and Delete from BeginTrans on take effect together at
  // CommitTrans, for a few device flushes (plus one per few megabytes of
  // rows changed), or are all put back by Rollback, or by the next open
  // after a crash. Its first write chooses the table: an Update or Delete of
  // another table's result set before the transaction ends throws 3219 and
  // changes nothing, so that a commit is never one table's and not
  // another's. Outside a transaction each Update and Delete is one of its
  // own. Transactions do not nest (3219); CommitTrans and Rollback
  // without one throw 3034. A CommitTrans that fails rolls back and throws.
  // After a Rollback the result sets keep their rows except those added
  // since BeginTrans, and no edit is pending.
  void BeginTrans();
  void CommitTrans();
  void Rollback();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
  friend class CDaoRecordset;
};

// One field of a result set's table, as GetFieldInfo describes it.
struct CDaoFieldInfo {
  std::string m_strName;  // as the table stores it
  char m_type = 'C';      // the field's type letter (C text, N number, ...)
  long m_lSize = 0;       // its width in bytes: the most a value of it holds
};

// An updatable keyset over one table: the rows are record numbers chosen and
// ordered by m_strFilter and m_strSort when Open or Requery runs. No row is
// copied; positioning is constant time.
//
// Condition language (m_strFilter): field names bare or in [brackets];
// 'text' literals with '' for a quote; = <> < > <= >= LIKE, IS [NOT] NULL,
// AND, OR, NOT, parentheses; keywords and names case-insensitive. Comparison
// and LIKE compare bytes case-sensitively; Null matches nothing. LIKE: * any
// run, ? any one byte, # a digit, [list] [!list] with ranges a-z.
// Sort (m_strSort): [field] [ASC|DESC], comma separated; by bytes without
// trailing blanks, stable, Null first in ascending order.
//
// Rows added with AddNew join the end of the set until the next Requery;
// edited rows keep their place; deleted rows leave the set.
class CDaoRecordset {
 public:
  explicit CDaoRecordset(CDaoDatabase* db);  // db not owned
  ~CDaoRecordset();
  CDaoRecordset(const CDaoRecordset&) = delete;
  CDaoRecordset& operator=(const CDaoRecordset&) = delete;

  // nOpenType: dbOpenDynaset. sql: "SELECT * FROM <table>". Afterwards the
  // first row is current (none when the set is empty).
  void Open(int nOpenType, const char* sql, int nOptions = 0);
  void Requery();
  bool IsOpen() const;
  void Close();

  long GetRecordCount() const;  // rows in the set; 0 exactly when empty

  // MoveFirst on an empty set throws 3021. Move(n) and MoveNext from a
  // current row to outside the set leave no current row (IsEOF after the
  // end, IsBOF before the start); with no current row they throw 3021.
  // Moving abandons a pending Edit or AddNew.
  void MoveFirst();
  void MoveNext();
  void Move(long n);
  bool IsEOF() const;
  bool IsBOF() const;

  // Field names are case-insensitive. During Edit/AddNew the pending values
  // are read. Throws 3021 with no current row and no pending AddNew.
  COleVariant GetFieldValue(const char* field);
  // value is zero-terminated. Empty text stores blanks (reads back Null).
  // Needs a pending Edit or AddNew (3020 otherwise; 3021 with no current
  // row). A failure (unknown field, a field not written as text, a text
  // longer than the field) throws, naming the field, and abandons the whole
  // pending edit: nothing of it is written.
  void SetFieldValue(const char* field, const char* value);
  // Describes a field of the table (names are case-insensitive). Throws 3265,
  // naming the field, when the table has none such.
  void GetFieldInfo(const char* field, CDaoFieldInfo& info);

  void Edit();          // needs a current row
  void AddNew();        // starts a blank row
  void Update();        // commits the pending Edit or AddNew and flushes
  void CancelUpdate();  // abandons it
  void Delete();        // marks the current row deleted; it leaves the set

  std::string m_strFilter;  // take effect at Open and Requery
  std::string m_strSort;

  struct Impl;

 private:
  CDaoDatabase* db_;
  std::unique_ptr<Impl> impl_;
};

#endif  // TARVIK_ENGINE_DAO_H_
