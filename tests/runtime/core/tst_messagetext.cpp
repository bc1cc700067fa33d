// How an error's message shows the fields that led to it: the layout of the
// fields and the note, control characters made visible, long texts
// shortened in the middle.

#include <QTest>

#include <string>
#include <vector>

#include "runtime/core/MessageText.h"
#include "runtime/core/RuntimeError.h"

using namespace quarvel;

Q_DECLARE_METATYPE(std::vector<quarvel::FieldText>)

namespace {

QByteArray Bytes(const std::string& text) {
    return QByteArray::fromStdString(text);
}

// Code points of valid UTF-8.
int Characters(const QByteArray& utf8) {
    return static_cast<int>(QString::fromUtf8(utf8).toUcs4().size());
}

}  // namespace

class MessageTextTest : public QObject {
    Q_OBJECT

  private slots:
    void visibleText_data();
    void visibleText();
    void shortenMiddle_data();
    void shortenMiddle();
    void fieldsAndNote_data();
    void fieldsAndNote();
    void longTextsAreShortenedInTheMessageOnly();
    void windowFitGetsTheVisibleText();
};

void MessageTextTest::visibleText_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("shown");

    QTest::newRow("a number") << QByteArray("-1.5e3") << QByteArray("-1.5e3");
    QTest::newRow("blanks stay") << QByteArray(" 1 ") << QByteArray(" 1 ");
    QTest::newRow("carriage return") << QByteArray("1.5\r") << QByteArray("1.5\\r");
    QTest::newRow("line feed and tab") << QByteArray("1\n\t2") << QByteArray("1\\n\\t2");
    QTest::newRow("nul") << QByteArray(
                                "1\0"
                                "2",
                                3)
                         << QByteArray("1\\x002");
    QTest::newRow("escape and vertical tab") << QByteArray("\x1b\v") << QByteArray("\\x1b\\x0b");
    QTest::newRow("delete") << QByteArray("1\x7f") << QByteArray("1\\x7f");
    QTest::newRow("C1 next line") << QByteArray("1\xc2\x85") << QByteArray("1\\u0085");
    QTest::newRow("line separator") << QByteArray("1\xe2\x80\xa8") << QByteArray("1\\u2028");
    QTest::newRow("right-to-left override") << QByteArray(
                                                   "\xe2\x80\xae"
                                                   "5.1")
                                            << QByteArray("\\u202e5.1");
    QTest::newRow("zero width space and soft hyphen")
        << QByteArray("1\xe2\x80\x8b\xc2\xad") << QByteArray("1\\u200b\\u00ad");
    QTest::newRow("byte order mark") << QByteArray(
                                            "\xef\xbb\xbf"
                                            "1")
                                     << QByteArray("\\ufeff1");
    QTest::newRow("letters of other scripts stay") << QByteArray("\xef\xbc\x91.\xd9\xa5\xc3\xa9")
                                                   << QByteArray("\xef\xbc\x91.\xd9\xa5\xc3\xa9");
    QTest::newRow("invalid byte") << QByteArray("1\xff") << QByteArray("1\\xff");
    QTest::newRow("sequence cut short") << QByteArray("1\xc3") << QByteArray("1\\xc3");
    QTest::newRow("overlong form") << QByteArray("\xc0\xaf") << QByteArray("\\xc0\\xaf");
    QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << QByteArray("\\xed\\xa0\\x80");
}

void MessageTextTest::visibleText() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, shown);
    QCOMPARE(Bytes(VisibleText(text.toStdString())), shown);
}

void MessageTextTest::shortenMiddle_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("length");
    QTest::addColumn<QByteArray>("shortened");

    QTest::newRow("shorter") << QByteArray("abc") << 5 << QByteArray("abc");
    QTest::newRow("as long") << QByteArray("abcde") << 5 << QByteArray("abcde");
    QTest::newRow("one longer") << QByteArray("abcdef") << 5
                                << QByteArray(
                                       "ab\xe2\x80\xa6"
                                       "ef");
    QTest::newRow("the beginning keeps the larger half")
        << QByteArray("abcdefg") << 4 << QByteArray("ab\xe2\x80\xa6g");
    QTest::newRow("only the ellipsis") << QByteArray("abc") << 1 << QByteArray("\xe2\x80\xa6");
    QTest::newRow("nothing") << QByteArray("abc") << 0 << QByteArray();
    QTest::newRow("counts characters, not bytes")
        << QByteArray("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9") << 3
        << QByteArray("\xc3\xa9\xe2\x80\xa6\xc3\xa9");
}

void MessageTextTest::shortenMiddle() {
    QFETCH(QByteArray, text);
    QFETCH(int, length);
    QFETCH(QByteArray, shortened);
    QCOMPARE(Bytes(ShortenMiddle(text.toStdString(), static_cast<std::size_t>(length))), shortened);
}

void MessageTextTest::fieldsAndNote_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<std::vector<FieldText>>("fields");
    QTest::addColumn<QByteArray>("note");
    QTest::addColumn<QByteArray>("message");

    QTest::newRow("no field") << 6 << std::vector<FieldText>{} << QByteArray()
                              << QByteArray("Run-time error '6':\n\nOverflow");
    QTest::newRow("a conversion: the field alone")
        << 13 << std::vector<FieldText>{{"X Low", "abc"}} << QByteArray()
        << QByteArray("Run-time error '13':\n\nType mismatch\n\nField \"X Low\": \"abc\"");
    QTest::newRow("one field and why")
        << 11 << std::vector<FieldText>{{"Steps", "0.4"}}
        << QByteArray("The grid needs at least one step.")
        << QByteArray(
               "Run-time error '11':\n\nDivision by zero\n\nField \"Steps\": \"0.4\"\n"
               "The grid needs at least one step.");
    QTest::newRow("two fields")
        << 6 << std::vector<FieldText>{{"X Low", "-3e38"}, {"X High", "3e38"}}
        << QByteArray("X High - X Low is too large.")
        << QByteArray(
               "Run-time error '6':\n\nOverflow\n\nFields \"X Low\": \"-3e38\" and "
               "\"X High\": \"3e38\"\nX High - X Low is too large.");
    QTest::newRow("four fields")
        << 6
        << std::vector<FieldText>{{"X Low", "a"}, {"X High", "b"}, {"Y Low", "c"}, {"Y High", "d"}}
        << QByteArray("Too large.")
        << QByteArray(
               "Run-time error '6':\n\nOverflow\n\nFields \"X Low\": \"a\", \"X High\": "
               "\"b\", \"Y Low\": \"c\" and \"Y High\": \"d\"\nToo large.");
    QTest::newRow("control characters on the fields' line")
        << 13 << std::vector<FieldText>{{"Y High", "1.5\r\n"}} << QByteArray()
        << QByteArray("Run-time error '13':\n\nType mismatch\n\nField \"Y High\": \"1.5\\r\\n\"");
}

void MessageTextTest::fieldsAndNote() {
    QFETCH(int, number);
    QFETCH(std::vector<FieldText>, fields);
    QFETCH(QByteArray, note);
    QFETCH(QByteArray, message);

    RuntimeError error(static_cast<RuntimeError::Number>(number));
    error.setFields(fields, note.toStdString());
    QVERIFY(error.fields() == fields);
    QCOMPARE(Bytes(error.fieldNote()), note);
    QCOMPARE(error.hasField(), !fields.empty());
    QCOMPARE(Bytes(DescribeError(error)), message);
}

void MessageTextTest::longTextsAreShortenedInTheMessageOnly() {
    const std::string text = "1" + std::string(9998, '0') + "2";
    RuntimeError error(RuntimeError::Overflow);
    error.setFields({{"X Low", text}});
    QCOMPARE(error.fields().front().text, text);  // the error keeps it whole

    const QByteArray shown = Bytes(DescribeError(error));
    const QByteArray prefix = "Field \"X Low\": \"";
    const qsizetype start = shown.indexOf(prefix) + prefix.size();
    QVERIFY2(start > prefix.size() && shown.endsWith('"'), shown.constData());
    const QByteArray quoted = shown.mid(start, shown.size() - start - 1);
    QCOMPARE(Characters(quoted), static_cast<int>(kMessageTextLength));
    QVERIFY2(
        quoted.startsWith("1000") && quoted.endsWith("0002") && quoted.contains("\xe2\x80\xa6"),
        quoted.constData());
}

// A window fits the text to the room it has; it gets the text with its
// control characters made visible, whole.
void MessageTextTest::windowFitGetsTheVisibleText() {
    const std::string text = std::string(100, 'x') + "\r";
    RuntimeError error(RuntimeError::TypeMismatch);
    error.setFields({{"Steps", text}});
    std::vector<std::string> given;
    const std::string shown = DescribeError(error, [&](const std::string& visible) {
        given.push_back(visible);
        return std::string("<fitted>");
    });
    QCOMPARE(given.size(), std::size_t(1));
    QCOMPARE(Bytes(given.front()), Bytes(std::string(100, 'x') + "\\r"));
    QVERIFY2(Bytes(shown).endsWith("Field \"Steps\": \"<fitted>\""), shown.c_str());
}

QTEST_APPLESS_MAIN(MessageTextTest)
#include "tst_messagetext.moc"
