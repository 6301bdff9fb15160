// The info part. Every failure of an ISRInfo method is reported as 1.
#include "Fenwold/method_frame.h"
#include "Fenwold/sr_objects.h"

namespace fenwold {

namespace {

// The info methods report 1 whatever the failure's own code.
template <class Work>
HRESULT RunInfoMethod(VARIANT* pError, Work&& work) {
  const std::int32_t code = RunMethod(std::forward<Work>(work));
  // A wrong password, for example, is thrown as kResultWrongPassword but reported as
  // kResultFailed, just like a missing item.
  return ReportCode(pError, code == kResultOk ? kResultOk : kResultFailed);
}

}  // namespace

// The new item goes to the front, so index 0 is the newest and the count less one is the oldest;
// the other methods rely on this order. Class, version and password digest carry over from the
// item that was newest until now. The storage type does not, and a first item keeps what
// FromSystem gave it.
void CSRInfo::AddNewItem() {
  std::unique_ptr<CObjectInfoItem> item = CObjectInfoItem::FromSystem();
  if (!record_.items.empty()) {
    const CObjectInfoItem& previous = *record_.items.front();
    item->storageClass = previous.storageClass;
    item->storageVersion = previous.storageVersion;
    item->passwordDigest = previous.passwordDigest;
  }
  record_.items.insert(record_.items.begin(), std::move(item));
}

// Without an item at the index the answer is false, whatever the password.
// CSRObject::CheckPasswords passes the count less one: with three items it asks for index 2, the
// oldest.
bool CSRInfo::PasswordAccepted(std::int64_t index, std::string_view password) const {
  const CObjectInfoItem* item = record_.At(index);
  return item != nullptr && item->PasswordMatches(password);
}

// Overwrites the older items too, and does nothing on an empty record. CSRObject::FillFromSystem
// calls it after AddNewItem, since an item added later would not be reached.
void CSRInfo::SetStorageClassAll(const std::string& text) {
  for (const std::unique_ptr<CObjectInfoItem>& item : record_.items) item->storageClass = text;
}

// A record without items gives an empty text instead of a failure.
std::string CSRInfo::NewestStorageClass() const {
  return record_.items.empty() ? std::string() : record_.items.front()->storageClass;
}

void CSRInfo::SetStorageTypeAll(const std::string& text) {
  for (const std::unique_ptr<CObjectInfoItem>& item : record_.items) item->storageType = text;
}

HRESULT CSRInfo::CreateNewInfoObject(VARIANT* pError) {
  return RunInfoMethod(pError, [&] { AddNewItem(); });
}

// The member pointer selects which text is replaced, so the public setters differ only in that and
// in their failure text. Only the newest item changes; the older ones keep their history.
HRESULT CSRInfo::SetField(VARIANT* value, VARIANT* pError, Field field, const char* failure) {
  return RunInfoMethod(pError, [&] {
    // The argument is converted before the item is looked up, so a failure in either step leaves
    // the record as it was.
    std::string text = TextArgument(value);
    CObjectInfoItem* newest = record_.At(0);
    if (newest == nullptr) throw CLError(failure, kResultFailed);
    newest->*field = std::move(text);
  });
}

// Shared by the text getters. Unlike SetField it reaches any item, with handle 0 for the newest.
HRESULT CSRInfo::GetField(VARIANT* pHandle, VARIANT* result, VARIANT* pError, Field field, const char* failure) {
  return RunInfoMethod(pError, [&] {
    // The index is copied out before the result is cleared, so a caller may pass one VARIANT for
    // both. A missing item then leaves a cleared result, not an old value.
    const std::int32_t index = IntegerArgument(pHandle);
    ClearResult(result);
    const CObjectInfoItem* item = record_.At(index);
    if (item == nullptr) throw CLError(failure, kResultFailed);
    SetTextResult(result, item->*field);
  });
}

HRESULT CSRInfo::SetUserName(VARIANT* pUserName, VARIANT* pError) {
  return SetField(pUserName, pError, &CObjectInfoItem::userName, "CSRInfo::SetUserName() : failed!");
}

HRESULT CSRInfo::SetComment(VARIANT* pComment, VARIANT* pError) {
  return SetField(pComment, pError, &CObjectInfoItem::comment, "CSRInfo::SetComment() : failed!");
}

// The old password is checked against the newest item alone, while the new digest goes to all of
// them.
HRESULT CSRInfo::SetUserPasswd(VARIANT* pUserPasswd, VARIANT* pOldUserPasswd, VARIANT* pError) {
  return RunInfoMethod(pError, [&] {
    const std::string password = TextArgument(pUserPasswd);
    const std::string oldPassword = TextArgument(pOldUserPasswd);
    CObjectInfoItem* newest = record_.At(0);
    if (newest == nullptr) throw CLError("CSRInfo::SetUserPasswd() : failed!", kResultFailed);
    // Both checks come before the first assignment, so a refused change leaves every digest
    // untouched.
    if (!newest->PasswordMatches(oldPassword)) throw CLError("Wrong password!", kResultWrongPassword);
    // Every item takes the new digest: loading and restoring check the
    // oldest item, so the new password has to open the file.
    const std::string digest = PasswordDigest(password);
    for (const std::unique_ptr<CObjectInfoItem>& item : record_.items) item->passwordDigest = digest;
  });
}

HRESULT CSRInfo::GetUserName(VARIANT* pHandle, VARIANT* pUserName, VARIANT* pError) {
  return GetField(pHandle, pUserName, pError, &CObjectInfoItem::userName, "CSRInfo::GetUserName() : failed!");
}

HRESULT CSRInfo::GetComment(VARIANT* pHandle, VARIANT* pComment, VARIANT* pError) {
  return GetField(pHandle, pComment, pError, &CObjectInfoItem::comment, "CSRInfo::GetComment() : failed!");
}

HRESULT CSRInfo::GetHostName(VARIANT* pHandle, VARIANT* pHostName, VARIANT* pError) {
  return GetField(pHandle, pHostName, pError, &CObjectInfoItem::hostName, "CSRInfo::GetHostName() : failed!");
}

HRESULT CSRInfo::GetDate(VARIANT* pHandle, VARIANT* pDate, VARIANT* pError) {
  return GetField(pHandle, pDate, pError, &CObjectInfoItem::date, "CSRInfo::GetDate() : failed!");
}

HRESULT CSRInfo::GetTime(VARIANT* pHandle, VARIANT* pTime, VARIANT* pError) {
  return GetField(pHandle, pTime, pError, &CObjectInfoItem::time, "CSRInfo::GetTime() : failed!");
}

HRESULT CSRInfo::GetStorageClass(VARIANT* pHandle, VARIANT* pClass, VARIANT* pError) {
  return GetField(pHandle, pClass, pError, &CObjectInfoItem::storageClass, "CSRInfo::GetStorageClass() : failed!");
}

HRESULT CSRInfo::GetStorageVersion(VARIANT* pHandle, VARIANT* pVersion, VARIANT* pError) {
  return GetField(pHandle, pVersion, pError, &CObjectInfoItem::storageVersion,
                  "CSRInfo::GetStorageVersion() : failed!");
}

HRESULT CSRInfo::GetStorageType(VARIANT* pHandle, VARIANT* pType, VARIANT* pError) {
  return GetField(pHandle, pType, pError, &CObjectInfoItem::storageType, "CSRInfo::GetStorageType() : failed!");
}

// The count bounds the handles of the getters: a count of 3 means handles 0 to 2, from newest to
// oldest.
HRESULT CSRInfo::GetInfoCount(VARIANT* pInfoCount, VARIANT* pError) {
  return RunInfoMethod(pError, [&] { SetIntegerResult(pInfoCount, InfoCount()); });
}

// There is no result argument: success itself means that the password fits. The handle chooses the
// item, so older items can be checked as well.
HRESULT CSRInfo::VerifyPasswd(VARIANT* pHandle, VARIANT* pPasswd, VARIANT* pError) {
  return RunInfoMethod(pError, [&] {
    const std::int32_t index = IntegerArgument(pHandle);
    const std::string password = TextArgument(pPasswd);
    const CObjectInfoItem* item = record_.At(index);
    if (item == nullptr) throw CLError("CSRInfo::VerifyPasswd() : failed!", kResultFailed);
    // This and the missing item above end in the same reported code, so a caller cannot tell them
    // apart by it.
    if (!item->PasswordMatches(password)) throw CLError("Wrong password!", kResultWrongPassword);
  });
}

}  // namespace fenwold
