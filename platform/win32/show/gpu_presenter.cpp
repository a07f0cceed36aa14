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

// Integer fetches only: pixel (x, y) of the screen is offset row lastRow - y (the offsets are
// bottom-up), its colour the table's entry offset + shift, its bytes written as they are. A byte
// b goes out as (b + 1/4) / 255: the unorm conversion gives b back whether it rounds to nearest
// (as it should) or truncates (as some software rasterisers do, b / 255 then comes out as b - 1).
constexpr char kShaderSource[] = R"(
cbuffer Frame : register(b0) { int shift; int lastRow; int2 unused; };
Texture2D<uint> offsets : register(t0);
Texture2D<uint> colours : register(t1);
float4 vs_main(uint id : SV_VertexID) : SV_Position {
  float2 corner = float2((id << 1) & 2, id & 2);
  return float4(corner * float2(2, -2) + float2(-1, 1), 0, 1);
}
float4 ps_main(float4 position : SV_Position) : SV_Target {
  int2 p = int2(position.xy);
  int entry = (int)offsets.Load(int3(p.x, lastRow - p.y, 0)) + shift;
  int c = (int)colours.Load(int3(entry & 4095, entry >> 12, 0));
  return (float4((c >> 16) & 255, (c >> 8) & 255, c & 255, 255) + 0.25) / 255.0;
}
)";

std::string HrText(const char* what, HRESULT hr) {
  char text[96];
  std::snprintf(text, sizeof text, "%s 0x%08lx", what, static_cast<unsigned long>(hr));
  return text;
}

bool IsDeviceLoss(HRESULT hr) {
  return hr == DXGI_ERROR_DEVICE_REMOVED || hr == DXGI_ERROR_DEVICE_RESET || hr == DXGI_ERROR_DEVICE_HUNG ||
         hr == DXGI_ERROR_DRIVER_INTERNAL_ERROR;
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
    if (errors && errors->GetBufferSize() > 0) {
      std::string text(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize());
      text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
      std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '"'; }, ' ');
      failure_ += ": " + text.substr(0, 300);
    }
    return false;
  }
  hr = device_->CreateVertexShader(vs->GetBufferPointer(), vs->GetBufferSize(), nullptr, &vertexShader_);
  if (SUCCEEDED(hr))
    hr = device_->CreatePixelShader(ps->GetBufferPointer(), ps->GetBufferSize(), nullptr, &pixelShader_);
  if (FAILED(hr)) {
    failure_ = HrText("shaders not accepted", hr);
    return false;
  }
  return true;
}

std::unique_ptr<GpuCycleRun> GpuCycleRun::Start(GpuDevice& device, HWND showWindow, const CycleRun& run,
                                                std::string& failure) {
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
  r->viewport_ = {0.0f, 0.0f, static_cast<float>(run.Width), static_cast<float>(run.Height), 0.0f, 1.0f};
  if (!r->MakeTextures(run, failure)) return nullptr;
  if (!r->MakeWindow(showWindow, run.Width, run.Height)) {
    failure = "no window for the swap chain";
    return nullptr;
  }
  if (!r->MakeSwapChain(run.Width, run.Height, failure)) return nullptr;
  return r;
}

GpuCycleRun::~GpuCycleRun() {
  Hide();
  // The chain lets go of the window before the window goes.
  if (device_.context_) {
    ID3D11RenderTargetView* none = nullptr;
    device_.context_->OMSetRenderTargets(1, &none, nullptr);
    device_.context_->Flush();
  }
  target_.Reset();
  swapChain_.Reset();
  if (window_) DestroyWindow(window_);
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

bool GpuCycleRun::MakeWindow(HWND showWindow, int32_t width, int32_t height) {
  const HINSTANCE instance = GetModuleHandleA(nullptr);
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = &GpuWindowProcedure;
  wc.hInstance = instance;
  wc.lpszClassName = kGpuWindowClass;
  if (!RegisterClassExA(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // A window owned by the show window, exactly over its client area: always in front of it, never
  // active (the keyboard stays the show window's). Hidden until its first present.
  POINT origin{0, 0};
  ClientToScreen(showWindow, &origin);
  window_ = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kGpuWindowClass, "", WS_POPUP,
                            origin.x, origin.y, width, height, showWindow, nullptr, instance, nullptr);
  return window_ != nullptr;
}

bool GpuCycleRun::MakeSwapChain(int32_t width, int32_t height, std::string& failure) {
  ID3D11Device* d = device_.device_.Get();
  HRESULT hr = E_FAIL;
  // The flip model where the system has it (DXGI 1.2): the frame is handed to the compositor, not
  // copied. Otherwise the older model, which copies the back buffer into the window.
  ComPtr<IDXGIFactory2> factory2;
  if (SUCCEEDED(device_.factory_.As(&factory2))) {
    DXGI_SWAP_CHAIN_DESC1 desc{};
    desc.Width = static_cast<UINT>(width);
    desc.Height = static_cast<UINT>(height);
    desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 2;
    desc.Scaling = DXGI_SCALING_STRETCH;
    desc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    ComPtr<IDXGISwapChain1> chain;
    hr = factory2->CreateSwapChainForHwnd(d, window_, &desc, nullptr, nullptr, &chain);
    if (SUCCEEDED(hr)) {
      swapChain_ = chain;
      flip_ = true;
    }
  }
  if (!swapChain_) {
    DXGI_SWAP_CHAIN_DESC desc{};
    desc.BufferDesc.Width = static_cast<UINT>(width);
    desc.BufferDesc.Height = static_cast<UINT>(height);
    desc.BufferDesc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    desc.BufferCount = 1;
    desc.OutputWindow = window_;
    desc.Windowed = TRUE;
    desc.SwapEffect = DXGI_SWAP_EFFECT_DISCARD;
    hr = device_.factory_->CreateSwapChain(d, &desc, &swapChain_);
    if (FAILED(hr)) {
      failure = HrText("no swap chain", hr);
      return false;
    }
  }
  // The show handles its own keys: no Alt+Enter to full screen, no watching of the window.
  device_.factory_->MakeWindowAssociation(window_, DXGI_MWA_NO_WINDOW_CHANGES | DXGI_MWA_NO_ALT_ENTER);
  ComPtr<ID3D11Texture2D> back;
  hr = swapChain_->GetBuffer(0, IID_PPV_ARGS(&back));
  if (SUCCEEDED(hr)) hr = d->CreateRenderTargetView(back.Get(), nullptr, &target_);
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
  HRESULT hr = c->Map(constants_.Get(), 0, D3D11_MAP_WRITE_DISCARD, 0, &mapped);
  if (FAILED(hr)) {
    deviceLost_ = FAILED(device_.device_->GetDeviceRemovedReason());
    failure = HrText("constant buffer not writable", hr);
    return false;
  }
  std::memcpy(mapped.pData, constants, sizeof constants);
  c->Unmap(constants_.Get(), 0);
  // The flip model unbinds the back buffer at every present: the target is set each frame.
  ID3D11RenderTargetView* target = target_.Get();
  c->OMSetRenderTargets(1, &target, nullptr);
  c->RSSetViewports(1, &viewport_);
  c->IASetInputLayout(nullptr);
  c->IASetPrimitiveTopology(D3D11_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
  c->VSSetShader(device_.vertexShader_.Get(), nullptr, 0);
  c->PSSetShader(device_.pixelShader_.Get(), nullptr, 0);
  ID3D11ShaderResourceView* views[] = {offsets_.Get(), table_.Get()};
  c->PSSetShaderResources(0, 2, views);
  ID3D11Buffer* constantBuffer = constants_.Get();
  c->PSSetConstantBuffers(0, 1, &constantBuffer);
  c->Draw(3, 0);
  // On the display's beat: the show has slept until the frame is due, and the present waits for
  // the next refresh at most.
  hr = swapChain_->Present(1, 0);
  if (FAILED(hr)) {
    deviceLost_ = IsDeviceLoss(hr) || FAILED(device_.device_->GetDeviceRemovedReason());
    failure = HrText("present failed", hr);
    return false;
  }
  return true;
}

void GpuCycleRun::Show() {
  if (shown_ || !window_) return;
  SetWindowPos(window_, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_SHOWWINDOW);
  shown_ = true;
  KeepKeyboardOnOwner();
}

void GpuCycleRun::KeepKeyboardOnOwner() const {
  // Keys must go on reaching the show window; without a window manager (Wine on a bare X
  // display) a window appearing or going can leave the keyboard with nobody.
  const HWND owner = GetWindow(window_, GW_OWNER);
  if (!owner) return;
  if (GetForegroundWindow() != owner) SetForegroundWindow(owner);
  SetFocus(owner);
}

void GpuCycleRun::Hide() {
  if (!shown_ || !window_) return;
  // No repaint under it: the show window keeps what GDI last drew there.
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW | SWP_HIDEWINDOW);
  shown_ = false;
  KeepKeyboardOnOwner();
}

}  // namespace tavrin::win32
