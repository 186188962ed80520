#include <gtest/gtest.h>

#include "platform/resources/ShippedFolder.h"
#include "support/TempDir.h"

namespace {

using plat::resources::FindShippedFolder;
using plat::resources::ShippedFolderPlaces;

// A host with an installed prefix, a build tree and its source tree, and a
// system data folder; `lang` marks which of them hold the shipped files.
class ShippedFolderTest : public ::testing::Test {
 protected:
  void Ship(const std::string& folder) { dir_.Write(folder + "/lang/Daymire.exe.0409.mui", "1\tx\n"); }
  std::string At(const std::string& relative) const {
    return (dir_.path() / relative).lexically_normal().string();
  }
  ShippedFolderPlaces Places(const std::string& program) const {
    ShippedFolderPlaces places;
    places.program = At(program);
    places.dataFromBin = "../share/daymire";
    places.dataFromPrivate = "../../share/daymire";
    places.buildDir = At("src/build/default");
    places.sourceDir = At("src/resources");
    places.xdgDataDirs = At("usr/local/share") + ":relative/share:" + At("usr/share");
    return places;
  }
  dmtest::TempDir dir_;
};

TEST_F(ShippedFolderTest, AnInstalledProgramReadsItsPrefixAndNeverTheSourceTree) {
  Ship("src/resources");
  Ship("staging/usr/share/daymire");
  Ship("usr/share/daymire");
  // Installed into a staging folder (DESTDIR): its own prefix, not the system's.
  EXPECT_EQ(FindShippedFolder(Places("staging/usr/bin/daymire")), At("staging/usr/share/daymire"));
  // Installed under /usr, even when its file lies below the build tree's folder.
  Ship("src/build/default/share/daymire");
  EXPECT_EQ(FindShippedFolder(Places("src/build/default/bin/daymire")),
            At("src/build/default/share/daymire"));
}

TEST_F(ShippedFolderTest, AProgramInThePrivateFolderReadsItsPrefix) {
  Ship("src/resources");
  Ship("usr/share/daymire");
  const std::string helper = "staging/usr/libexec/daymire/dmtool-full";
  EXPECT_EQ(FindShippedFolder(Places(helper)), At("usr/share/daymire"));
  Ship("staging/usr/share/daymire");
  EXPECT_EQ(FindShippedFolder(Places(helper)), At("staging/usr/share/daymire"));
}

TEST_F(ShippedFolderTest, TheBuildTreeReadsTheSourceTreeBeforeAnInstalledCopy) {
  Ship("src/resources");
  Ship("usr/share/daymire");
  EXPECT_EQ(FindShippedFolder(Places("src/build/default/app/daymire")), At("src/resources"));
  EXPECT_EQ(FindShippedFolder(Places("src/build/default/tests/platform/dm_test")), At("src/resources"));
  // A sibling whose name only starts like the build tree's is not in it.
  EXPECT_EQ(FindShippedFolder(Places("src/build/default2/app/daymire")), At("usr/share/daymire"));
}

TEST_F(ShippedFolderTest, ElsewhereTheDataFoldersAreSearchedInOrder) {
  Ship("usr/share/daymire");
  EXPECT_EQ(FindShippedFolder(Places("opt/bin/daymire")), At("usr/share/daymire"));
  Ship("usr/local/share/daymire");
  EXPECT_EQ(FindShippedFolder(Places("opt/bin/daymire")), At("usr/local/share/daymire"));
}

TEST_F(ShippedFolderTest, WhenNothingIsShippedTheAnswerNamesWhereItLooked) {
  EXPECT_EQ(FindShippedFolder(Places("opt/bin/daymire")), At("opt/share/daymire"));
  ShippedFolderPlaces unknown = Places("opt/bin/daymire");
  unknown.program.clear();
  EXPECT_EQ(FindShippedFolder(unknown), At("usr/local/share/daymire"));
}

}  // namespace
