/*
 * Tests the memory manager at two levels. The binding tests follow MemoryManager::Create: the
 * component library is loaded with the first instance, shared by later ones and unloaded with the
 * last, and a failed creation leaves the counts as they were. The manager tests then work on
 * blocks, which are counted by reference and reached only between Lock and Unlock. The qkmem
 * functions look inside the component, at its live blocks, references and recorded faults, to
 * confirm what the wrappers did.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/library.h"
#include "platform/memory_manager.h"
#include "platform/qk_memory.h"
#include "tests/support/test_support.h"

namespace lumo {
namespace {

class MemoryBindingTest : public ::testing::Test {
 protected:
  // Missing exports and libraries are simulated outside any one manager, so they have to be
  // cleared after each test.
  void TearDown() override { ResetComponentControls(); }
};

TEST_F(MemoryBindingTest, LibraryLoadedOnceAndUnloadedWithTheLastInstance) {
  ASSERT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 0);
  auto first = MemoryManager::Create("/tmp/a");
  auto second = MemoryManager::Create("/tmp/a");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->instance(), second->instance());
  EXPECT_EQ(MemoryManager::CreateCount(), 2);
  // Two instances share one load of the library, unlike component objects, which each add a load.
  EXPECT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 1);
  first.reset();
  EXPECT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 1);
  second.reset();
  EXPECT_EQ(MemoryManager::CreateCount(), 0);
  EXPECT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 0);
}

TEST_F(MemoryBindingTest, AnyMissingEntryPointFailsCreationAndUnloads) {
  const char* kEntries[] = {
      "QKMM_CreateDLL",      "QKMM_mallocDLL",       "QKMM_freeDLL",         "QKMM_memcpyDLL",
      "QKMM_memcpy1DLL",     "QKMM_memcpy2DLL",      "QKMM_memsetDLL",       "QKMM_ZeroMemoryDLL",
      "QKMM_FlushMemoryDLL", "QKMM_FlushMemory1DLL", "QKMM_ReferenceMemDLL", "QKMM_lockDLL",
      "QKMM_unlockDLL",      "QKMM_GetAddressDLL",   "QKMM_IsMemoryDLL",     "QKMM_IsHandleDLL",
      "QKMM_DestroyDLL",
  };
  // Takes away one entry point at a time and puts it back afterwards, so each round proves that
  // this one alone is enough to stop the creation.
  for (const char* entry : kEntries) {
    SCOPED_TRACE(entry);
    SetExportMissing(kMemoryManagerLibrary, entry, true);
    EXPECT_EQ(MemoryManager::Create("/tmp/a"), nullptr);
    EXPECT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 0);
    SetExportMissing(kMemoryManagerLibrary, entry, false);
  }
  // With every entry restored creation works again, so the failures above came from the missing
  // names and nothing else.
  EXPECT_NE(MemoryManager::Create("/tmp/a"), nullptr);
}

TEST_F(MemoryBindingTest, MissingLibraryOrEmptySwapPathGivesNoManager) {
  EXPECT_EQ(MemoryManager::Create(""), nullptr);
  EXPECT_EQ(MemoryManager::CreateCount(), 0);
  EXPECT_EQ(ModuleLoadCount(kMemoryManagerLibrary), 0);
  SetComponentMissing(kMemoryManagerLibrary, true);
  EXPECT_EQ(MemoryManager::Create("/tmp/a"), nullptr);
}

TEST_F(MemoryBindingTest, FailedCreationKeepsALiveInstanceLoaded) {
  auto alive = MemoryManager::Create("/tmp/a");
  ASSERT_NE(alive, nullptr);
  // The failed creation must not take the live instance's count or its library along. The
  // allocation below would fail if the library had been unloaded.
  EXPECT_EQ(MemoryManager::Create(""), nullptr);
  EXPECT_EQ(MemoryManager::CreateCount(), 1);
  uint32_t block = alive->Allocate(16);
  EXPECT_NE(block, 0u);
  alive->Free(block);
}

class MemoryManagerTest : public test::MemoryTest {};

TEST_F(MemoryManagerTest, ReferencesShareABlockUntilTheLastFree) {
  uint32_t block = memory().Allocate(100);
  ASSERT_NE(block, 0u);
  uint32_t instance = memory().instance();
  memory().Reference(block);
  // Allocation gives the first reference and Reference the second. Free takes one back each time,
  // and the block goes only when none is left.
  EXPECT_EQ(qkmem::References(instance, block), 2);
  memory().Free(block);
  EXPECT_EQ(qkmem::LiveBlocks(instance), 1);
  memory().Free(block);
  EXPECT_EQ(qkmem::LiveBlocks(instance), 0);
}

// The owning handle gives its one reference back exactly once, whoever holds it last.
TEST_F(MemoryManagerTest, ManagedBlockGivesItsReferenceBackOnce) {
  const uint32_t instance = memory().instance();
  ManagedBlock first = ManagedBlock::Allocate(memory(), 100);
  ASSERT_TRUE(first);
  const uint32_t handle = first.get();
  ManagedBlock second = first.Share();
  EXPECT_EQ(second.get(), handle);
  EXPECT_EQ(qkmem::References(instance, handle), 2);
  ManagedBlock moved = std::move(first);
  EXPECT_FALSE(first);
  EXPECT_EQ(qkmem::References(instance, handle), 2) << "a move takes no reference";
  // Moving a handle onto itself must keep the block; giving up the old value first would lose the
  // only copy of the handle.
  moved = std::move(moved);
  EXPECT_EQ(moved.get(), handle);
  moved.reset();
  EXPECT_EQ(qkmem::LiveBlocks(instance), 1);
  // Assigning an empty handle gives back the reference held before, here the last one.
  second = ManagedBlock();
  EXPECT_EQ(qkmem::LiveBlocks(instance), 0);
  // Sharing an empty handle and allocating zero bytes both give an empty handle, not a fault.
  EXPECT_FALSE(ManagedBlock().Share());
  EXPECT_FALSE(ManagedBlock::Allocate(memory(), 0));
  EXPECT_EQ(qkmem::FaultsOf(instance).total(), 0) << "nothing freed twice";
}

TEST_F(MemoryManagerTest, BlocksAreZeroFilledAndKeepTheirContentAcrossLocks) {
  uint32_t block = memory().Allocate(64);
  {
    // Addresses are used only while this lock lives. Its destructor unlocks at the end of the
    // block, so the next lock can be taken.
    MemoryLock lock(memory());
    uint8_t* p = lock.Address(block);
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(p[i], 0);
    p[63] = 7;
  }
  {
    MemoryLock lock(memory());
    // The address is asked for again under the new lock instead of being kept from the old one;
    // only the content is expected to last.
    EXPECT_EQ(lock.Address(block)[63], 7);
  }
  memory().Free(block);
}

TEST_F(MemoryManagerTest, SizesOutsideTheComponentsRangeAreRefused) {
  EXPECT_EQ(memory().Allocate(0), 0u);
  // Widened before the 1 is added, giving 4294967296. Cut down to 32 bits this would turn into 0,
  // so the size has to be checked before it is narrowed.
  EXPECT_EQ(memory().Allocate(size_t(std::numeric_limits<uint32_t>::max()) + 1), 0u);
}

TEST_F(MemoryManagerTest, LockMisuseIsRecordedAsAFault) {
  uint32_t instance = memory().instance();
  uint32_t block = memory().Allocate(8);

  EXPECT_EQ(memory().Address(block), nullptr);
  EXPECT_EQ(qkmem::FaultsOf(instance).address_without_lock, 1);

  memory().Unlock();
  EXPECT_EQ(qkmem::FaultsOf(instance).unlock_without_lock, 1);

  ASSERT_TRUE(memory().Lock());
  // The second lock fails but leaves the first one in force, as the address given just below
  // shows.
  EXPECT_FALSE(memory().Lock());
  EXPECT_EQ(qkmem::FaultsOf(instance).double_lock, 1);
  EXPECT_NE(memory().Address(block), nullptr);
  memory().Unlock();
  // The block used under that lock was not flushed: the next lock says so.
  ASSERT_TRUE(memory().Lock());
  memory().Unlock();
  EXPECT_EQ(qkmem::FaultsOf(instance).missing_flush, 1);

  EXPECT_EQ(memory().Address(12345), nullptr);
  memory().Free(block);
  // One entry for each misuse: address without a lock, unlock without a lock, double lock, missing
  // flush, and the request for 12345 with no lock held. The proper Free adds none.
  EXPECT_EQ(qkmem::FaultLog(instance).size(), 5u);
  // These faults were the point of the test.
  memory_.reset();
}

TEST_F(MemoryManagerTest, MemoryLockFlushesEveryBlockItAddressed) {
  uint32_t a = memory().Allocate(8);
  uint32_t b = memory().Allocate(8);
  {
    MemoryLock lock(memory());
    ASSERT_TRUE(lock.locked());
    EXPECT_NE(lock.Address(a), nullptr);
    EXPECT_NE(lock.Address(b), nullptr);
    // The same block is asked for twice, which must not upset the flushing when the lock ends.
    EXPECT_NE(lock.Address(a), nullptr);
  }
  EXPECT_FALSE(qkmem::IsLocked(memory().instance()));
  // A missed flush is only noticed at the next lock, so a second one is taken to bring it out
  // before the faults are counted.
  MemoryLock again(memory());
  EXPECT_TRUE(again.locked());
  // Ends the lock by hand, before the object goes out of scope, so that the blocks are freed
  // without it.
  again.Release();
  memory().Free(a);
  memory().Free(b);
  EXPECT_EQ(Faults(), 0);
}

TEST_F(MemoryManagerTest, AFailedLockGivesNoAddresses) {
  uint32_t block = memory().Allocate(8);
  qkmem::LockFailures().Set(0, 1);
  {
    MemoryLock lock(memory());
    EXPECT_FALSE(lock.locked());
    EXPECT_EQ(lock.Address(block), nullptr);
  }
  // The simulated failure is not tied to this manager, so it is cleared here to let later locks
  // work.
  qkmem::LockFailures().Clear();
  memory().Free(block);
}

}  // namespace
}  // namespace lumo
