// The counts file by the picture's rules: written whole, a folder, a link
// or a missing folder refused with nothing left behind, a file replaced
// keeping its mode; its bytes, the .npy layout. (Read back by numpy:
// tests/deep and tests/render.)

#include <QtTest>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "picture/CountsFile.h"

using namespace quarvel;

class tst_countsfile : public QObject {
    Q_OBJECT

  private slots:
    void refusesUnsafeTargets();
    void countsFileHasTheNpyLayout();
};

void tst_countsfile::refusesUnsafeTargets() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const std::string folder = dir.path().toStdString();
    const std::vector<std::int32_t> counts{1, 2, 3, 4};
    const std::string sub = folder + "/sub";
    std::filesystem::create_directory(sub);
    QVERIFY(!WriteCounts(sub, counts, 2, 2).empty());
    const std::string plain = folder + "/plain.npy";
    QCOMPARE(QString::fromStdString(WriteCounts(plain, counts, 2, 2)), QString());
    QVERIFY(!WriteCounts(folder + "/missing/x.npy", counts, 2, 2).empty());
    // A wrong size is refused before anything is written.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, WriteCounts(plain, counts, 3, 2));
    // Replaced whole, keeping its mode: a header of 128 bytes, two counts.
    ::chmod(plain.c_str(), 0640);
    QCOMPARE(QString::fromStdString(WriteCounts(plain, {counts.data(), 2}, 2, 1)), QString());
    struct stat st {};
    QCOMPARE(::stat(plain.c_str(), &st), 0);
    QCOMPARE(int(st.st_mode & 0777), 0640);
    QCOMPARE(std::filesystem::file_size(plain), std::uintmax_t(128 + 8));
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        (void)entry;
        ++entries;
    }
    QCOMPARE(entries, 2);  // sub and plain.npy: no temporary file left
}

void tst_countsfile::countsFileHasTheNpyLayout() {
    const std::vector<std::int32_t> counts{1, -1, 258, 2147483647, -2147483647 - 1, 0};
    const auto bytes = EncodeCountsNpy(counts, 3, 2);
    const std::string magic(reinterpret_cast<const char*>(bytes.data()), 6);
    QCOMPARE(magic, std::string("\x93NUMPY"));
    QCOMPARE(int(bytes[6]), 1);
    QCOMPARE(int(bytes[7]), 0);
    const int headerLength = bytes[8] + 256 * bytes[9];
    QCOMPARE((10 + headerLength) % 64, 0);
    const std::string header(reinterpret_cast<const char*>(bytes.data()) + 10,
                             static_cast<std::size_t>(headerLength));
    QVERIFY(header.starts_with("{'descr': '<i4', 'fortran_order': False, 'shape': (2, 3), }"));
    QVERIFY(header.ends_with(" \n"));
    QCOMPARE(bytes.size(), std::size_t(10 + headerLength + 24));
    const unsigned char* data = bytes.data() + 10 + headerLength;
    const unsigned char want[] = {1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 2, 1, 0, 0,
                                  0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0x80, 0, 0, 0, 0};
    QVERIFY(std::equal(std::begin(want), std::end(want), data));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, EncodeCountsNpy(counts, 2, 2));
}

QTEST_GUILESS_MAIN(tst_countsfile)
#include "tst_countsfile.moc"
