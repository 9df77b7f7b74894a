#include <gtest/gtest.h>

#include "standalone/JackDeviceType.h"
#include "FakeAudioDevice.h"

namespace
{
// The fake type in the place of the framework's JACK type, inside a device manager as the program
// has it.
struct Rig
{
    Rig()
    {
        auto fake = std::make_unique<FakeDeviceType> ("JACK");
        inner = fake.get();
        auto type = std::make_unique<JackDeviceType> (std::move (fake));
        jack = type.get();
        manager.addAudioDeviceType (std::move (type));
        manager.initialise (2, 2, nullptr, true);
    }

    juce::AudioDeviceManager manager;
    FakeDeviceType* inner = nullptr;
    JackDeviceType* jack = nullptr;
};
} // namespace

TEST (JackDeviceType, ADeviceThatClosedItselfOutlivesItsManagersDeletionButOthersDoNot)
{
    Rig rig;
    auto* device = rig.manager.getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    ASSERT_NE (rig.inner->latest, nullptr);
    EXPECT_EQ (device->getName(), "Desk");
    EXPECT_EQ (device->getTypeName(), "JACK");
    EXPECT_EQ (rig.jack->getIndexOfDevice (device, false), 0);

    // Switching devices deletes the one that was running normally.
    const auto deletedBefore = rig.inner->devicesDeleted;
    auto other = rig.manager.getAudioDeviceSetup();
    other.inputDeviceName = other.outputDeviceName = "Other";
    ASSERT_EQ (rig.manager.setAudioDeviceSetup (other, true), "");
    ASSERT_NE (rig.inner->latest, nullptr);
    EXPECT_EQ (rig.inner->latest->getName(), "Other");
    EXPECT_GT (rig.inner->devicesDeleted, deletedBefore);
    EXPECT_EQ (rig.jack->getNumKeptDevices(), 0);

    // Its server goes away: the library may still call the device, so it is kept, not deleted,
    // also when the manager lets go of it half way through its closing.
    const auto deleted = rig.inner->devicesDeleted;
    rig.inner->latest->serverQuits();
    rig.manager.closeAudioDevice();
    EXPECT_EQ (rig.manager.getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (rig.inner->devicesDeleted, deleted);
    EXPECT_EQ (rig.jack->getNumKeptDevices(), 1);

    ASSERT_EQ (rig.manager.setAudioDeviceSetup (other, true), "");
    rig.inner->latest->serverQuitsHalfWay();
    rig.manager.closeAudioDevice();
    EXPECT_EQ (rig.inner->devicesDeleted, deleted);
    EXPECT_EQ (rig.jack->getNumKeptDevices(), 2);

    // A device that never opened is deleted as usual.
    rig.inner->unavailable.insert ("Desk");
    auto desk = other;
    desk.inputDeviceName = desk.outputDeviceName = "Desk";
    EXPECT_NE (rig.manager.setAudioDeviceSetup (desk, true), "");
    EXPECT_EQ (rig.inner->devicesDeleted, deleted + 1);
    EXPECT_EQ (rig.jack->getNumKeptDevices(), 2);
}
