#include "platform/win32/show/gpu_presenter.h"

#include <d3dcompiler.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace tavrin::win32 {

using Microsoft::WRL::ComPtr;

namespace {

constexpr const char* kGpuWindowClass = "Tavrin_G";
constexpr UINT kTableRowLength = 4096;  // the colour table as rows of this many entries
constexpr int32_t kMirrorTaps = 4;      // source pixels a mirror's pixel reads each way, at most

// Integer fetches only: pixel (x, y) of the screen is offset row lastRow - y (the offsets are
// bottom-up), its colour the table's entry offset + shift, its bytes written as they are. A byte
// b goes out as (b + 1/4) / 255: the unorm conversion gives b back whether it rounds to nearest
// (as it should) or truncates (as some software rasterisers do, b / 255 then comes out as b - 1).
//
// Another monitor's pixel (ps_mirror) is the picture scaler's: its column reads kMirrorTaps source
// columns from the first one (row 0 of `columns`) with weights in 256ths (rows 1 on), its row
// likewise; the source rows are blended first and rounded, then the columns, each channel apart,
// exactly as the processor does it. (Wine's compiler takes no user function calls: macros.)
constexpr char kShaderSource[] = R"(
cbuffer Frame : register(b0) { int shift; int lastRow; int2 unused; };
Texture2D<uint> offsets : register(t0);
Texture2D<uint> colours : register(t1);
#define LOOK_UP(x, y, rgb) { \
    int entry_ = (int)offsets.Load(int3(x, lastRow - (y), 0)) + shift; \
    int c_ = (int)colours.Load(int3(entry_ & 4095, entry_ >> 12, 0)); \
    rgb = int3((c_ >> 16) & 255, (c_ >> 8) & 255, c_ & 255); }
#define OUTPUT(rgb) ((float4(rgb, 255) + 0.25) / 255.0)
float4 vs_main(uint id : SV_VertexID) : SV_Position {
  float2 corner = float2((id << 1) & 2, id & 2);
  return float4(corner * float2(2, -2) + float2(-1, 1), 0, 1);
}
float4 ps_main(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  int3 rgb;
  LOOK_UP(p.x, p.y, rgb)
  return OUTPUT(rgb);
}
)";

// Compiled apart (after kShaderSource), so that the show window's frames never depend on it.
// Four taps each way, written out: Wine's compiler gets loops wrong, and 4 x 4 lookups are
// nothing to a graphics card. Taps past a block's width weigh 0 (and a fetch outside a texture
// gives 0, a harmless index).
constexpr char kMirrorShaderSource[] = R"(
Texture2D<uint> columns : register(t2);
Texture2D<uint> rows : register(t3);
#define DOWN(down) { \
    int3 rgb_; \
    LOOK_UP(xk, y0, rgb_) down = wy.x * rgb_; \
    LOOK_UP(xk, y0 + 1, rgb_) down += wy.y * rgb_; \
    LOOK_UP(xk, y0 + 2, rgb_) down += wy.z * rgb_; \
    LOOK_UP(xk, y0 + 3, rgb_) down += wy.w * rgb_; \
    down = (down + 128) >> 8; }
float4 ps_mirror(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  int x0 = (int)columns.Load(int3(p.x, 0, 0));
  int y0 = (int)rows.Load(int3(p.y, 0, 0));
  int4 wx = int4(columns.Load(int3(p.x, 1, 0)), columns.Load(int3(p.x, 2, 0)), columns.Load(int3(p.x, 3, 0)),
                 columns.Load(int3(p.x, 4, 0)));
  int4 wy = int4(rows.Load(int3(p.y, 1, 0)), rows.Load(int3(p.y, 2, 0)), rows.Load(int3(p.y, 3, 0)),
                 rows.Load(int3(p.y, 4, 0)));
  int3 d0, d1, d2, d3;
  int xk = x0;
  DOWN(d0)
  xk = x0 + 1;
  DOWN(d1)
  xk = x0 + 2;
  DOWN(d2)
  xk = x0 + 3;
  DOWN(d3)
  return OUTPUT((wx.x * d0 + wx.y * d1 + wx.z * d2 + wx.w * d3 + 128) >> 8);
}
)";

std::string HrText(const char* what, HRESULT hr) {
  char text[96];
  std::snprintf(text, sizeof text, "%s 0x%08lx", what, static_cast<unsigned long>(hr));
  return text;
}

// The compiler's messages on one line, fit for the log.
std::string CompilerText(ID3DBlob& errors) {
  std::string text(static_cast<const char*>(errors.GetBufferPointer()), errors.GetBufferSize());
  text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '"'; }, ' ');
  return text.substr(0, 300);
}

bool IsDeviceLoss(HRESULT hr) {
  return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET || hr == DXGI_ERROR_DEVICE_HUNG ||
         hr == DXGI_ERROR_DRIVER_INTERNAL_ERROR;
}

// The Get* calls hand out references: counted, then let go.
template <typename T, size_t N>
int CountAndRelease(T* (&items)[N]) {
  int count = 0;
  for (T* item : items) {
    if (item) {
      ++count;
      item->Release();
    }
  }
  return count;
}

LRESULT CALLBACK GpuWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCHITTEST:
      return HTTRANSPARENT;  // clicks go to the show window beneath
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;  // the keyboard stays with the show window
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      // Should input reach this window after all, it is the show's: its owner gets it.
      PostMessageA(GetWindow(window, GW_OWNER), message, wParam, lParam);
      return 0;
    case WM_ERASEBKGND:
      return 1;  // the swap chain covers everything
    case WM_PAINT:
      ValidateRect(window, nullptr);  // the next present repaints
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

GpuDevice::~GpuDevice() {
  Close();
  if (compiler_) FreeLibrary(compiler_);
  if (runtime_) FreeLibrary(runtime_);
}

void GpuDevice::Close() {
  if (context_) context_->ClearState();
  mirrorShader_.Reset();
  pixelShader_.Reset();
  vertexShader_.Reset();
  context_.Reset();
  device_.Reset();
  factory_.Reset();
}

bool GpuDevice::Open() {
  if (Ready()) return true;
  if (tried_) return false;
  // The compiler first: without it the device would be of no use.
  if (!compiler_) compiler_ = LoadLibraryA("d3dcompiler_47.dll");
  if (!compiler_) {
    tried_ = true;
    failure_ = "no d3dcompiler_47.dll";
    return false;
  }
  if (!runtime_) runtime_ = LoadLibraryA("d3d11.dll");
  const auto createDevice = runtime_ ? reinterpret_cast<PFN_D3D11_CREATE_DEVICE>(
                                           reinterpret_cast<void*>(GetProcAddress(runtime_, "D3D11CreateDevice")))
                                     : nullptr;
  if (!createDevice) {
    tried_ = true;
    failure_ = "no d3d11.dll";
    return false;
  }
  static const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  const HRESULT hr = createDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, D3D11_CREATE_DEVICE_SINGLETHREADED,
                                       levels, static_cast<UINT>(std::size(levels)), D3D11_SDK_VERSION, &device_,
                                       nullptr, &context_);
  if (FAILED(hr) || !device_ || !context_) {
    tried_ = true;
    failure_ = HrText("no Direct3D 11 device", hr);
    Close();
    return false;
  }
  // What the adapter says of itself, and the factory that made it (swap chains must come from it).
  ComPtr<IDXGIDevice> dxgiDevice;
  ComPtr<IDXGIAdapter> adapter;
  ComPtr<IDXGIAdapter1> adapter1;
  if (FAILED(device_.As(&dxgiDevice)) || FAILED(dxgiDevice->GetAdapter(&adapter)) ||
      FAILED(adapter->GetParent(IID_PPV_ARGS(&factory_)))) {
    failure_ = "no DXGI adapter";
    Close();
    return false;
  }
  DXGI_ADAPTER_DESC1 desc{};
  if (SUCCEEDED(adapter.As(&adapter1)) && SUCCEEDED(adapter1->GetDesc1(&desc))) {
    adapter_ = {desc.VendorId, desc.DeviceId, (desc.Flags & DXGI_ADAPTER_FLAG_SOFTWARE) != 0};
    char name[256] = {};
    WideCharToMultiByte(CP_UTF8, 0, desc.Description, -1, name, sizeof name - 1, nullptr, nullptr);
    adapterName_ = name;
  }
  if (!CompileShaders()) {
    tried_ = true;
    Close();
    return false;
  }
  return true;
}

bool GpuDevice::CompileShaders() {
  const auto compile = reinterpret_cast<pD3DCompile>(reinterpret_cast<void*>(GetProcAddress(compiler_, "D3DCompile")));
  if (!compile) {
    failure_ = "no D3DCompile in d3dcompiler_47.dll";
    return false;
  }
  // Shader model 4: every device of feature level 10_0 and above runs it.
  ComPtr<ID3DBlob> vs, ps, errors;
  HRESULT hr = compile(kShaderSource, sizeof kShaderSource - 1, "cycle", nullptr, nullptr, "vs_main", "vs_4_0",
                       D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &vs, &errors);
  if (SUCCEEDED(hr))
    hr = compile(kShaderSource, sizeof kShaderSource - 1, "cycle", nullptr, nullptr, "ps_main", "ps_4_0",
                 D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &ps, &errors);
  if (FAILED(hr)) {
    failure_ = HrText("shader compilation failed", hr);
    if (errors && errors->GetBufferSize() > 0) failure_ += ": " + CompilerText(*errors.Get());
    return false;
  }
  hr = device_->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &vertexShader_);
  if (SUCCEEDED(hr))
    hr = device_->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &pixelShader_);
  if (FAILED(hr)) {
    failure_ = HrText("shaders not accepted", hr);
    return false;
  }
  // The other monitors' shader: without it they follow the show window as on the CPU path.
  ComPtr<ID3DBlob> mirror;
  errors.Reset();
  const std::string mirrorSource = std::string(kShaderSource) + kMirrorShaderSource;
  hr = compile(mirrorSource.data(), mirrorSource.size(), "mirror", nullptr, nullptr, "ps_mirror", "ps_4_0",
               D3DCOMPILE_OPTIMIZATION_LEVEL3, 0, &mirror, &errors);
  if (SUCCEEDED(hr))
    hr = device_->CreatePixelShader(mirror->GetBufferPointer(), mirror->GetBufferSize(), nullptr, &mirrorShader_);
  mirrorFailure_ = SUCCEEDED(hr) ? "" : HrText("no shader for the other monitors", hr);
  if (FAILED(hr) && errors && errors->GetBufferSize() > 0) mirrorFailure_ += ": " + CompilerText(*errors.Get());
  return true;
}

std::unique_ptr<GpuCycleRun> GpuCycleRun::Start(GpuDevice& device, HWND showWindow, const CycleRun& run,
                                                const std::vector<GpuMirror>& mirrors, std::string& failure,
                                                std::string& mirrorFailure) {
  if (!device.Ready()) {
    failure = device.Failure();
    return nullptr;
  }
  if (run.Offsets == nullptr || run.Table == nullptr || run.Width <= 0 || run.Height <= 0 ||
      run.Offsets->size() != static_cast<size_t>(run.Width) * static_cast<size_t>(run.Height) ||
      run.Width > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || run.Height > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
    failure = "picture not suited to a texture";
    return nullptr;
  }
  std::unique_ptr<GpuCycleRun> r(new GpuCycleRun(device));
  r->lastRow_ = run.Height - 1;
  if (!r->MakeTextures(run, failure)) return nullptr;
  // Exactly over the show window's client area.
  POINT origin{0, 0};
  ClientToScreen(showWindow, &origin);
  if (!r->MakeTarget(r->primary_, showWindow, {origin.x, origin.y, run.Width, run.Height}, failure)) return nullptr;
  if (!mirrors.empty() && !device.mirrorShader_) mirrorFailure = device.MirrorFailure();
  for (size_t i = 0; i < mirrors.size() && mirrorFailure.empty(); ++i) {
    if (!r->MakeMirror(mirrors[i], showWindow, mirrorFailure)) r->DropMirrors();
  }
  return r;
}

GpuCycleRun::~GpuCycleRun() {
  Hide();
  DropMirrors();
  Release(primary_);
  // Whatever the run bound stays bound, and so alive on the card, until unbound: the textures
  // (tens of megabytes at large sizes) must not outlive the run, whichever presenter the show
  // keeps. Every frame binds all it needs again.
  if (device_.context_) device_.context_->ClearState();
  constants_.Reset();
  table_.Reset();
  offsets_.Reset();
  if (device_.context_) device_.context_->Flush();
}

int GpuDevice::BoundResources() const {
  if (!context_) return 0;
  ID3D11ShaderResourceView* views[D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT] = {};
  context_->PSGetShaderResources(0, D3D11_COMMONSHADER_INPUT_RESOURCE_SLOT_COUNT, views);
  ID3D11Buffer* buffers[D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT] = {};
  context_->PSGetConstantBuffers(0, D3D11_COMMONSHADER_CONSTANT_BUFFER_API_SLOT_COUNT, buffers);
  ID3D11RenderTargetView* targets[D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT] = {};
  context_->OMGetRenderTargets(D3D11_SIMULTANEOUS_RENDER_TARGET_COUNT, targets, nullptr);
  return CountAndRelease(views) + CountAndRelease(buffers) + CountAndRelease(targets);
}

void GpuCycleRun::Release(Target& target) {
  // The chain lets go of the window before the window goes.
  if (device_.context_) {
    ID3D11RenderTargetView* none = nullptr;
    device_.context_->OMSetRenderTargets(1, &none, nullptr);
    device_.context_->Flush();
  }
  target.view.Reset();
  target.chain.Reset();
  if (target.window) DestroyWindow(target.window);
  target.window = nullptr;
}

void GpuCycleRun::DropMirrors() {
  for (Target& mirror : mirrors_) {
    if (mirror.window) ShowWindow(mirror.window, SW_HIDE);
    Release(mirror);
  }
  mirrors_.clear();
  if (shown_) KeepKeyboardOnOwner();
}

bool GpuCycleRun::MakeTextures(const CycleRun& run, std::string& failure) {
  ID3D11Device* d = device_.device_.Get();
  // Offsets: 16 bits whenever every index fits (as the CPU path keeps them), else 32.
  const size_t tableSize = run.Table->size();
  const bool narrow = tableSize <= 65536;
  std::vector<uint16_t> narrowOffsets;
  if (narrow) {
    narrowOffsets.resize(run.Offsets->size());
    std::transform(run.Offsets->begin(), run.Offsets->end(), narrowOffsets.begin(),
                   [](int32_t o) { return static_cast<uint16_t>(o); });
  }
  D3D11_TEXTURE2D_DESC td{};
  td.Width = static_cast<UINT>(run.Width);
  td.Height = static_cast<UINT>(run.Height);
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = narrow ? DXGI_FORMAT_R16_UINT : DXGI_FORMAT_R32_UINT;
  td.SampleDesc.Count = 1;
  td.Usage = D3D11_USAGE_IMMUTABLE;
  td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA data{};
  data.pSysMem = narrow ? static_cast<const void*>(narrowOffsets.data()) : static_cast<const void*>(run.Offsets->data());
  data.SysMemPitch = td.Width * (narrow ? 2u : 4u);
  ComPtr<ID3D11Texture2D> offsets;
  HRESULT hr = d->CreateTexture2D(&td, &data, &offsets);
  if (SUCCEEDED(hr)) hr = d->CreateShaderResourceView(offsets.Get(), nullptr, &offsets_);
  if (FAILED(hr)) {
    failure = HrText("no offset texture", hr);
    return false;
  }
  // The colour table in rows of kTableRowLength entries; entries past its end are never read.
  const UINT rows = static_cast<UINT>((tableSize + kTableRowLength - 1) / kTableRowLength);
  if (rows == 0 || rows > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION) {
    failure = "colour table not suited to a texture";
    return false;
  }
  std::vector<uint32_t> table(static_cast<size_t>(rows) * kTableRowLength, 0u);
  std::copy(run.Table->begin(), run.Table->end(), table.begin());
  td.Width = kTableRowLength;
  td.Height = rows;
  td.Format = DXGI_FORMAT_R32_UINT;
  data.pSysMem = table.data();
  data.SysMemPitch = kTableRowLength * 4u;
  ComPtr<ID3D11Texture2D> colours;
  hr = d->CreateTexture2D(&td, &data, &colours);
  if (SUCCEEDED(hr)) hr = d->CreateShaderResourceView(colours.Get(), nullptr, &table_);
  if (FAILED(hr)) {
    failure = HrText("no colour table texture", hr);
    return false;
  }
  D3D11_BUFFER_DESC bd{};
  bd.ByteWidth = kGpuBytesPerFrame;
  bd.Usage = D3D11_USAGE_DYNAMIC;
  bd.BindFlags = D3D11_BIND_CONSTANT_BUFFER;
  bd.CPUAccessFlags = D3D11_CPU_ACCESS_WRITE;
  hr = d->CreateBuffer(&bd, nullptr, &constants_);
  if (FAILED(hr)) {
    failure = HrText("no constant buffer", hr);
    return false;
  }
  return true;
}

bool GpuCycleRun::MakeTaps(const PictureScaler::TapBlocks& blocks, int32_t size, ComPtr<ID3D11ShaderResourceView>& view,
                           std::string& failure) {
  // Row 0: the first source index of each target index; rows 1 to kMirrorTaps: its weights, 0
  // past the block's width. (Shrinking to less than a third can need more taps: the CPU path then.)
  if (blocks.Width > kMirrorTaps) {
    failure = "the other monitors' pictures need more than 4 source pixels a pixel";
    return false;
  }
  if (size <= 0 || size > D3D11_REQ_TEXTURE2D_U_OR_V_DIMENSION || blocks.Width <= 0 ||
      blocks.First.size() != static_cast<size_t>(size) ||
      blocks.Weight.size() != static_cast<size_t>(size) * static_cast<size_t>(blocks.Width)) {
    failure = "scaling taps not suited to a texture";
    return false;
  }
  const size_t width = static_cast<size_t>(size), height = 1 + kMirrorTaps;
  std::vector<uint32_t> texels(width * height, 0u);
  for (size_t i = 0; i < width; ++i) {
    texels[i] = static_cast<uint32_t>(blocks.First[i]);
    for (size_t k = 0; k < static_cast<size_t>(blocks.Width); ++k)
      texels[(k + 1) * width + i] = blocks.Weight[i * static_cast<size_t>(blocks.Width) + k];
  }
  D3D11_TEXTURE2D_DESC td{};
  td.Width = static_cast<UINT>(width);
  td.Height = static_cast<UINT>(height);
  td.MipLevels = 1;
  td.ArraySize = 1;
  td.Format = DXGI_FORMAT_R32_UINT;
  td.SampleDesc.Count = 1;
  td.Usage = D3D11_USAGE_IMMUTABLE;
  td.BindFlags = D3D11_BIND_SHADER_RESOURCE;
  D3D11_SUBRESOURCE_DATA data{texels.data(), static_cast<UINT>(width * 4), 0};
  ComPtr<ID3D11Texture2D> texture;
  HRESULT hr = device_.device_->CreateTexture2D(&td, &data, &texture);
  if (SUCCEEDED(hr)) hr = device_.device_->CreateShaderResourceView(texture.Get(), nullptr, &view);
  if (FAILED(hr)) {
    failure = HrText("no scaling texture", hr);
    return false;
  }
  return true;
}

bool GpuCycleRun::MakeMirror(const GpuMirror& mirror, HWND owner, std::string& failure) {
  Target target;
  const PixelRect& a = mirror.ScreenArea;
  if (!MakeTaps(mirror.Columns, a.Width, target.columns, failure) ||
      !MakeTaps(mirror.Rows, a.Height, target.rows, failure))
    return false;
  mirrors_.push_back(std::move(target));
  return MakeTarget(mirrors_.back(), owner, a, failure);
}

bool GpuCycleRun::MakeTarget(Target& target, HWND owner, const PixelRect& screenArea, std::string& failure) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &GpuWindowProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = kGpuWindowClass;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    failure = "no window class for the swap chain";
    return false;
  }
  // A window owned by the show window: always in front of it, never active (the keyboard stays
  // the show window's). Hidden until its first present.
  target.window = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kGpuWindowClass, "", WS_POPUP,
                                  screenArea.Left, screenArea.Top, screenArea.Width, screenArea.Height, owner, nullptr,
                                  instance, nullptr);
  if (!target.window) {
    failure = "no window for the swap chain";
    return false;
  }
  target.viewport = {0.0f, 0.0f, static_cast<float>(screenArea.Width), static_cast<float>(screenArea.Height), 0.0f,
                     1.0f};
  return MakeSwapChain(target, failure);
}

bool GpuCycleRun::MakeSwapChain(Target& target, std::string& failure) {
  ID3D11Device* d = device_.device_.Get();
  const UINT width = static_cast<UINT>(target.viewport.Width), height = static_cast<UINT>(target.viewport.Height);
  HRESULT hr = E_FAIL;
  // The flip model where the system has it (DXGI 1.2): the frame is handed to the compositor, not
  // copied. Otherwise the older model, which copies the back buffer into the window.
  ComPtr<IDXGIFactory2> factory2;
  if (SUCCEEDED(device_.factory_.As(&factory2))) {
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = width;
    desc.Height = height;
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    ComPtr<IDXGISwapChain1> chain;
    hr = factory2->CreateSwapChainForHwnd(d, target.window, &desc, nullptr, nullptr, &chain);
    if (SUCCEEDED(hr)) {
      target.chain = chain;
      flip_ = true;
    }
  }
  if (!target.chain) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = width;
    desc.BufferDesc.Height = height;
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = target.window;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    hr = device_.factory_->CreateSwapChain(d, &desc, &target.chain);
    if (FAILED(hr)) {
      failure = HrText("no swap chain", hr);
      return false;
    }
  }
  // The show handles its own keys: no Alt+Enter to full screen, no watching of the window.
  device_.factory_->MakeWindowAssociation(target.window, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
  ComPtr<ID3D11Texture2D> back;
  hr = target.chain->GetBuffer(0, IID_PPV_ARGS(&back));
  if (SUCCEEDED(hr)) hr = d->CreateRenderTargetView(back.Get(), nullptr, &target.view);
  if (FAILED(hr)) {
    failure = HrText("no render target", hr);
    return false;
  }
  return true;
}

bool GpuCycleRun::Present(int32_t shift, std::string& failure) {
  if (deviceLost_) {
    failure = "device lost";
    return false;
  }
  Show();
  ID3D11DeviceContext* c = device_.context_.Get();
  const int32_t constants[4] = {shift, lastRow_, 0, 0};
  static_assert(sizeof constants == kGpuBytesPerFrame);
  D3D11_MAPPED_SUBRESOURCE mapped{};
  const HRESULT hr = c->Map(constants_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) {
    deviceLost_ = FAILED(device_.device_->GetDeviceRemovedReason());
    failure = HrText("constant buffer not writable", hr);
    return false;
  }
  std::memcpy(mapped.pData, constants, sizeof constants);
  c->Unmap(constants_.Get(), 0);
  c->IASetInputLayout(nullptr);
  c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  c->VSSetShader(device_.vertexShader_.Get(), nullptr, 0);
  ID3D11ShaderResourceView* views[] = {offsets_.Get(), table_.Get()};
  c->PSSetShaderResources(0, 2, views);
  ID3D11Buffer* constantBuffer = constants_.Get();
  c->PSSetConstantBuffers(0, 1, &constantBuffer);
  // The other monitors first, without waiting; then the show window's, on the display's beat:
  // the show has slept until the frame is due, and the present waits for the next refresh at most.
  for (Target& mirror : mirrors_) {
    if (!Draw(mirror, true, 0, failure)) return false;
  }
  return Draw(primary_, false, 1, failure);
}

bool GpuCycleRun::Draw(Target& target, bool mirror, UINT syncInterval, std::string& failure) {
  ID3D11DeviceContext* c = device_.context_.Get();
  // The flip model unbinds the back buffer at every present: the target is set each frame.
  ID3D11RenderTargetView* view = target.view.Get();
  c->OMSetRenderTargets(1, &view, nullptr);
  c->RSSetViewports(1, &target.viewport);
  if (mirror) {
    c->PSSetShader(device_.mirrorShader_.Get(), nullptr, 0);
    ID3D11ShaderResourceView* taps[] = {target.columns.Get(), target.rows.Get()};
    c->PSSetShaderResources(2, 2, taps);
  } else {
    c->PSSetShader(device_.pixelShader_.Get(), nullptr, 0);
  }
  c->Draw(3, 0);
  const HRESULT hr = target.chain->Present(syncInterval, 0);
  if (FAILED(hr)) {
    deviceLost_ = IsDeviceLoss(hr) || FAILED(device_.device_->GetDeviceRemovedReason());
    failure = HrText("present failed", hr);
    return false;
  }
  return true;
}

void GpuCycleRun::Show() {
  if (shown_ || !primary_.window) return;
  SetWindowPos(primary_.window, HWND_TOP, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
  for (const Target& mirror : mirrors_)
    SetWindowPos(mirror.window, HWND_TOP, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
  shown_ = true;
  KeepKeyboardOnOwner();
}

void GpuCycleRun::KeepKeyboardOnOwner() const {
  // Keys must go on reaching the show window; without a window manager (Wine on a bare X
  // display) a window appearing or going can leave the keyboard with nobody.
  const HWND owner = primary_.window ? GetWindow(primary_.window, GW_OWNER) : nullptr;
  if (!owner) return;
  if (GetForegroundWindow() != owner) SetForegroundWindow(owner);
  SetFocus(owner);
}

void GpuCycleRun::Hide() {
  if (!shown_ || !primary_.window) return;
  // No repaint under them: the windows beneath keep what GDI last drew there.
  for (const Target& mirror : mirrors_)
    SetWindowPos(mirror.window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_HIDEWINDOW);
  SetWindowPos(primary_.window, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_HIDEWINDOW);
  shown_ = false;
  KeepKeyboardOnOwner();
}

}  // namespace tavrin::win32
