#pragma once

#include "common/String.h"
#include "utils/ColorRGBA.h"
#include "xml/XmlElement.h"

#include <memory>

namespace kvx {

// The library's small vector icons, each built on request as an SVG document
// for the windows' SVG renderer. Nothing is stored: every call builds a tree.
class SvgResources {
public:
    enum Type : int {
        ListenerFront = 0,
        ListenerFrontWithHeadphones = 1,
        ListenerTop = 2,
        ListenerTopWithHeadphones = 3,
        ListenerRight = 4,
        MagnifyingGlass = 5,
        PadLock = 6,
        PadUnLock = 7,
        PadLock2 = 8,
        PadUnLock2 = 9,
        PadLock3 = 10,
        PadUnLock3 = 11,
        PlusButton = 12,
        MinusButton = 13,
        CrossButton = 14,
        CautionButton = 15,
        CloudUploading = 16,
        CloudDownloading = 17,
        PowerButton = 18,
        RefreshArrow1 = 19,
        RefreshArrow2 = 20,
        ZoomOut = 21,
        ZoomIn = 22,
        Notepad = 23,
        GearWithWrench = 24,
        Clock = 25,
        Link = 26,
    };
    static constexpr int numTypes = 27;

    SvgResources() = delete;

    // The document of the icon; empty for a value outside the enumeration.
    static String GetSvgFor(Type const& type);
    // A new tree for the icon; null for a value outside the enumeration.
    static std::unique_ptr<XmlElement> CreateSvgFor(Type const& type);
    // The tree as a document, then the tree is gone; null gives the empty text.
    static String toString(std::unique_ptr<XmlElement> tree);

    static std::unique_ptr<XmlElement> getDefaultSvgHeader(double width, double height);
    static std::unique_ptr<XmlElement> getDefaultSvgHeader(String const& width, String const& height);

    static std::unique_ptr<XmlElement> CreateSvgForListenerFront();
    static std::unique_ptr<XmlElement> CreateSvgForListenerFrontWithHeadphones();
    static std::unique_ptr<XmlElement> CreateSvgForListenerTop();
    static std::unique_ptr<XmlElement> CreateSvgForListenerTopWithHeadphones();
    static std::unique_ptr<XmlElement> CreateSvgForListenerRight();
    static std::unique_ptr<XmlElement> CreateSvgForMagnifyingGlass();
    static std::unique_ptr<XmlElement> CreateSvgForPadLock();
    static std::unique_ptr<XmlElement> CreateSvgForPadUnLock();
    static std::unique_ptr<XmlElement> CreateSvgForPadLock2();
    static std::unique_ptr<XmlElement> CreateSvgForPadUnLock2();
    static std::unique_ptr<XmlElement> CreateSvgForPadLock3();
    static std::unique_ptr<XmlElement> CreateSvgForPadUnLock3();
    static std::unique_ptr<XmlElement> CreateSvgForPlusButton();
    static std::unique_ptr<XmlElement> CreateSvgForMinusButton();
    static std::unique_ptr<XmlElement> CreateSvgForCrossButton();
    static std::unique_ptr<XmlElement> CreateSvgForCautionButton();
    static std::unique_ptr<XmlElement> CreateSvgForCloudUploading();
    static std::unique_ptr<XmlElement> CreateSvgForCloudDownloading();
    static std::unique_ptr<XmlElement> CreateSvgForPowerButton();
    static std::unique_ptr<XmlElement> CreateSvgForRefreshArrow1();
    static std::unique_ptr<XmlElement> CreateSvgForRefreshArrow2();
    static std::unique_ptr<XmlElement> CreateSvgForZoomOut();
    static std::unique_ptr<XmlElement> CreateSvgForZoomIn();
    static std::unique_ptr<XmlElement> CreateSvgForNotepad();
    static std::unique_ptr<XmlElement> CreateSvgForGearWithWrench();
    static std::unique_ptr<XmlElement> CreateSvgForClock(ColorRGBA const& color);
    static std::unique_ptr<XmlElement> CreateSvgForLink(ColorRGBA const& color);
};

} // namespace kvx
