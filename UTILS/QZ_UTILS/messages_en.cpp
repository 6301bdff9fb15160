// The English message texts, compiled into the library.
#include "UTILS/QZ_UTILS/error_catalogue.h"
#include "UTILS/QZ_UTILS/message_module.h"

namespace qzu {

const QzMessageEntry kEnglishMessages[] = {
#define QZ_ENGLISH_MESSAGE_(name, number, text) {qz::name, text},
    QZ_MESSAGES(QZ_ENGLISH_MESSAGE_)
#undef QZ_ENGLISH_MESSAGE_
    {0, nullptr},
};

}  // namespace qzu
