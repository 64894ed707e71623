// Engine error codes carried by CDaoException::m_scode. The numbers are those
// the original database engine used for the same conditions.

#ifndef TARVIK_ENGINE_DAO_ERRORS_H_
#define TARVIK_ENGINE_DAO_ERRORS_H_

namespace dao_error {

constexpr long kNoCurrentRecord = 3021;    // no current row
constexpr long kUpdateWithoutEdit = 3020;  // Update/SetFieldValue outside Edit or AddNew
constexpr long kNoTransaction = 3034;      // commit or rollback without BeginTrans
constexpr long kFileNotFound = 3024;       // table file missing
constexpr long kReadOnly = 3027;           // database opened read-only
constexpr long kPathNotValid = 3044;       // folder missing or holds no table
constexpr long kFileInUse = 3045;          // table held by another holder
constexpr long kCannotOpen = 3051;         // other failure to open a file
constexpr long kSyntaxInQuery = 3075;      // malformed condition
constexpr long kTableNotFound = 3078;      // no such table in the folder
constexpr long kIoError = 3043;            // read, write or flush failed
constexpr long kFieldTooSmall = 3163;      // text longer than its field
constexpr long kFieldNotUpdatable = 3164;  // field of a type not written as text
constexpr long kRecordDeleted = 3167;      // row deleted through another result set
constexpr long kNoInstallableIsam = 3170;  // unknown connect string
constexpr long kInvalidOperation = 3219;   // operation not allowed now
constexpr long kNotOpen = 3420;            // object is not open
constexpr long kItemNotFound = 3265;       // unknown field
constexpr long kBadSql = 3131;             // query not "SELECT * FROM <table>"
constexpr long kBadSort = 3138;            // malformed sort key
constexpr long kDiskFull = 3026;           // no room to write
constexpr long kResourceExceeded = 3035;   // no room in memory or in the address space
constexpr long kCorrupt = 3343;            // not a table, or a damaged one

}  // namespace dao_error

#endif  // TARVIK_ENGINE_DAO_ERRORS_H_
